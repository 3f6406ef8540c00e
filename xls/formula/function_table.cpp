/*
 * Holds the BIFF8 built-in worksheet functions in one positional array, where an entry's position
 * is the function index a function token stores. It answers lookups in both directions: by index
 * through FunctionTable, and by upper-case name through FindFunction. Indices with no function are
 * default entries whose name is empty, so every position from 0 to 367 exists and index lookup
 * needs no search. On the first FindFunction call, a sorted list of the named positions is built
 * once, and later calls binary-search it. ParamClass turns an entry's letter string into the class
 * an argument token is given, reusing the last letter for any further arguments.
 */
#include "xls/formula/function_table.h"

#include <algorithm>
#include <array>

namespace xls {

namespace {

using enum TFmReturnType;

// Each entry is {Name, MinArgs, MaxArgs, ReturnClass, ParamClasses}, and only its position in the
// array gives its function index; the trailing index comments are labels the compiler ignores.
// Inserting or deleting one line therefore shifts every later function to a wrong index. A gap
// must stay as an empty {} entry, which has an empty name, zero argument counts, fmValue and an
// empty letter string. A maximum of 30 marks a function that takes a variable number of arguments,
// up to 30.
constexpr TFunctionEntry Functions[] = {
    {u"COUNT", 0, 30, fmValue, "R"},          // 0
    {u"IF", 2, 3, fmRef, "VRR"},              // 1
    {u"ISNA", 1, 1, fmValue, "V"},            // 2
    {u"ISERROR", 1, 1, fmValue, "V"},         // 3
    {u"SUM", 0, 30, fmValue, "R"},            // 4
    {u"AVERAGE", 1, 30, fmValue, "R"},        // 5
    {u"MIN", 1, 30, fmValue, "R"},            // 6
    {u"MAX", 1, 30, fmValue, "R"},            // 7
    {u"ROW", 0, 1, fmValue, "R"},             // 8
    {u"COLUMN", 0, 1, fmValue, "R"},          // 9
    {u"NA", 0, 0, fmValue, "-"},              // 10
    {u"NPV", 2, 30, fmValue, "VR"},           // 11
    {u"STDEV", 1, 30, fmValue, "R"},          // 12
    {u"DOLLAR", 1, 2, fmValue, "VV"},         // 13
    {u"FIXED", 1, 3, fmValue, "VVV"},         // 14
    {u"SIN", 1, 1, fmValue, "V"},             // 15
    {u"COS", 1, 1, fmValue, "V"},             // 16
    {u"TAN", 1, 1, fmValue, "V"},             // 17
    {u"ATAN", 1, 1, fmValue, "V"},            // 18
    {u"PI", 0, 0, fmValue, "-"},              // 19
    {u"SQRT", 1, 1, fmValue, "V"},            // 20
    {u"EXP", 1, 1, fmValue, "V"},             // 21
    {u"LN", 1, 1, fmValue, "V"},              // 22
    {u"LOG10", 1, 1, fmValue, "V"},           // 23
    {u"ABS", 1, 1, fmValue, "V"},             // 24
    {u"INT", 1, 1, fmValue, "V"},             // 25
    {u"SIGN", 1, 1, fmValue, "V"},            // 26
    {u"ROUND", 2, 2, fmValue, "VV"},          // 27
    {u"LOOKUP", 2, 3, fmValue, "VRR"},        // 28
    {u"INDEX", 2, 4, fmRef, "RVVV"},          // 29
    {u"REPT", 2, 2, fmValue, "VV"},           // 30
    {u"MID", 3, 3, fmValue, "VVV"},           // 31
    {u"LEN", 1, 1, fmValue, "V"},             // 32
    {u"VALUE", 1, 1, fmValue, "V"},           // 33
    {u"TRUE", 0, 0, fmValue, "-"},            // 34
    {u"FALSE", 0, 0, fmValue, "-"},           // 35
    {u"AND", 1, 30, fmValue, "R"},            // 36
    {u"OR", 1, 30, fmValue, "R"},             // 37
    {u"NOT", 1, 1, fmValue, "V"},             // 38
    {u"MOD", 2, 2, fmValue, "VV"},            // 39
    {u"DCOUNT", 3, 3, fmValue, "RRR"},        // 40
    {u"DSUM", 3, 3, fmValue, "RRR"},          // 41
    {u"DAVERAGE", 3, 3, fmValue, "RRR"},      // 42
    {u"DMIN", 3, 3, fmValue, "RRR"},          // 43
    {u"DMAX", 3, 3, fmValue, "RRR"},          // 44
    {u"DSTDEV", 3, 3, fmValue, "RRR"},        // 45
    {u"VAR", 1, 30, fmValue, "R"},            // 46
    {u"DVAR", 3, 3, fmValue, "RRR"},          // 47
    {u"TEXT", 2, 2, fmValue, "VV"},           // 48
    {u"LINEST", 1, 4, fmArray, "RRVV"},       // 49
    {u"TREND", 1, 4, fmArray, "RRRV"},        // 50
    {u"LOGEST", 1, 4, fmArray, "RRVV"},       // 51
    {u"GROWTH", 1, 4, fmArray, "RRRV"},       // 52
    {},                                       // 53
    {},                                       // 54
    {},                                       // 55
    {u"PV", 3, 5, fmValue, "VVVVV"},          // 56
    {u"FV", 3, 5, fmValue, "VVVVV"},          // 57
    {u"NPER", 3, 5, fmValue, "VVVVV"},        // 58
    {u"PMT", 3, 5, fmValue, "VVVVV"},         // 59
    {u"RATE", 3, 6, fmValue, "VVVVVV"},       // 60
    {u"MIRR", 3, 3, fmValue, "RVV"},          // 61
    {u"IRR", 1, 2, fmValue, "RV"},            // 62
    {u"RAND", 0, 0, fmValue, "-"},            // 63
    {u"MATCH", 2, 3, fmValue, "VRR"},         // 64
    {u"DATE", 3, 3, fmValue, "VVV"},          // 65
    {u"TIME", 3, 3, fmValue, "VVV"},          // 66
    {u"DAY", 1, 1, fmValue, "V"},             // 67
    {u"MONTH", 1, 1, fmValue, "V"},           // 68
    {u"YEAR", 1, 1, fmValue, "V"},            // 69
    {u"WEEKDAY", 1, 2, fmValue, "VV"},        // 70
    {u"HOUR", 1, 1, fmValue, "V"},            // 71
    {u"MINUTE", 1, 1, fmValue, "V"},          // 72
    {u"SECOND", 1, 1, fmValue, "V"},          // 73
    {u"NOW", 0, 0, fmValue, "-"},             // 74
    {u"AREAS", 1, 1, fmValue, "R"},           // 75
    {u"ROWS", 1, 1, fmValue, "R"},            // 76
    {u"COLUMNS", 1, 1, fmValue, "R"},         // 77
    {u"OFFSET", 3, 5, fmRef, "RVVVV"},        // 78
    {},                                       // 79
    {},                                       // 80
    {},                                       // 81
    {u"SEARCH", 2, 3, fmValue, "VVV"},        // 82
    {u"TRANSPOSE", 1, 1, fmArray, "A"},       // 83
    {},                                       // 84
    {},                                       // 85
    {u"TYPE", 1, 1, fmValue, "V"},            // 86
    {},                                       // 87
    {},                                       // 88
    {},                                       // 89
    {},                                       // 90
    {},                                       // 91
    {},                                       // 92
    {},                                       // 93
    {},                                       // 94
    {},                                       // 95
    {},                                       // 96
    {u"ATAN2", 2, 2, fmValue, "VV"},          // 97
    {u"ASIN", 1, 1, fmValue, "V"},            // 98
    {u"ACOS", 1, 1, fmValue, "V"},            // 99
    {u"CHOOSE", 2, 30, fmRef, "VR"},          // 100
    {u"HLOOKUP", 3, 4, fmValue, "VRRV"},      // 101
    {u"VLOOKUP", 3, 4, fmValue, "VRRV"},      // 102
    {},                                       // 103
    {},                                       // 104
    {u"ISREF", 1, 1, fmValue, "R"},           // 105
    {},                                       // 106
    {},                                       // 107
    {},                                       // 108
    {u"LOG", 1, 2, fmValue, "VV"},            // 109
    {},                                       // 110
    {u"CHAR", 1, 1, fmValue, "V"},            // 111
    {u"LOWER", 1, 1, fmValue, "V"},           // 112
    {u"UPPER", 1, 1, fmValue, "V"},           // 113
    {u"PROPER", 1, 1, fmValue, "V"},          // 114
    {u"LEFT", 1, 2, fmValue, "VV"},           // 115
    {u"RIGHT", 1, 2, fmValue, "VV"},          // 116
    {u"EXACT", 2, 2, fmValue, "VV"},          // 117
    {u"TRIM", 1, 1, fmValue, "V"},            // 118
    {u"REPLACE", 4, 4, fmValue, "VVVV"},      // 119
    {u"SUBSTITUTE", 3, 4, fmValue, "VVVV"},   // 120
    {u"CODE", 1, 1, fmValue, "V"},            // 121
    {},                                       // 122
    {},                                       // 123
    {u"FIND", 2, 3, fmValue, "VVV"},          // 124
    {u"CELL", 1, 2, fmValue, "VR"},           // 125
    {u"ISERR", 1, 1, fmValue, "V"},           // 126
    {u"ISTEXT", 1, 1, fmValue, "V"},          // 127
    {u"ISNUMBER", 1, 1, fmValue, "V"},        // 128
    {u"ISBLANK", 1, 1, fmValue, "V"},         // 129
    {u"T", 1, 1, fmValue, "R"},               // 130
    {u"N", 1, 1, fmValue, "R"},               // 131
    {},                                       // 132
    {},                                       // 133
    {},                                       // 134
    {},                                       // 135
    {},                                       // 136
    {},                                       // 137
    {},                                       // 138
    {},                                       // 139
    {u"DATEVALUE", 1, 1, fmValue, "V"},       // 140
    {u"TIMEVALUE", 1, 1, fmValue, "V"},       // 141
    {u"SLN", 3, 3, fmValue, "VVV"},           // 142
    {u"SYD", 4, 4, fmValue, "VVVV"},          // 143
    {u"DDB", 4, 5, fmValue, "VVVVV"},         // 144
    {},                                       // 145
    {},                                       // 146
    {},                                       // 147
    {u"INDIRECT", 1, 2, fmRef, "VV"},         // 148
    {},                                       // 149
    {},                                       // 150
    {},                                       // 151
    {},                                       // 152
    {},                                       // 153
    {},                                       // 154
    {},                                       // 155
    {},                                       // 156
    {},                                       // 157
    {},                                       // 158
    {},                                       // 159
    {},                                       // 160
    {},                                       // 161
    {u"CLEAN", 1, 1, fmValue, "V"},           // 162
    {u"MDETERM", 1, 1, fmValue, "A"},         // 163
    {u"MINVERSE", 1, 1, fmArray, "A"},        // 164
    {u"MMULT", 2, 2, fmArray, "AA"},          // 165
    {},                                       // 166
    {u"IPMT", 4, 6, fmValue, "VVVVVV"},       // 167
    {u"PPMT", 4, 6, fmValue, "VVVVVV"},       // 168
    {u"COUNTA", 0, 30, fmValue, "R"},         // 169
    {},                                       // 170
    {},                                       // 171
    {},                                       // 172
    {},                                       // 173
    {},                                       // 174
    {},                                       // 175
    {},                                       // 176
    {},                                       // 177
    {},                                       // 178
    {},                                       // 179
    {},                                       // 180
    {},                                       // 181
    {},                                       // 182
    {u"PRODUCT", 0, 30, fmValue, "R"},        // 183
    {u"FACT", 1, 1, fmValue, "V"},            // 184
    {},                                       // 185
    {},                                       // 186
    {},                                       // 187
    {},                                       // 188
    {u"DPRODUCT", 3, 3, fmValue, "RRR"},      // 189
    {u"ISNONTEXT", 1, 1, fmValue, "V"},       // 190
    {},                                       // 191
    {},                                       // 192
    {u"STDEVP", 1, 30, fmValue, "R"},         // 193
    {u"VARP", 1, 30, fmValue, "R"},           // 194
    {u"DSTDEVP", 3, 3, fmValue, "RRR"},       // 195
    {u"DVARP", 3, 3, fmValue, "RRR"},         // 196
    {u"TRUNC", 1, 2, fmValue, "VV"},          // 197
    {u"ISLOGICAL", 1, 1, fmValue, "V"},       // 198
    {u"DCOUNTA", 3, 3, fmValue, "RRR"},       // 199
    {},                                       // 200
    {},                                       // 201
    {},                                       // 202
    {},                                       // 203
    {u"USDOLLAR", 1, 2, fmValue, "VV"},       // 204
    {u"FINDB", 2, 3, fmValue, "VVV"},         // 205
    {u"SEARCHB", 2, 3, fmValue, "VVV"},       // 206
    {u"REPLACEB", 4, 4, fmValue, "VVVV"},     // 207
    {u"LEFTB", 1, 2, fmValue, "VV"},          // 208
    {u"RIGHTB", 1, 2, fmValue, "VV"},         // 209
    {u"MIDB", 3, 3, fmValue, "VVV"},          // 210
    {u"LENB", 1, 1, fmValue, "V"},            // 211
    {u"ROUNDUP", 2, 2, fmValue, "VV"},        // 212
    {u"ROUNDDOWN", 2, 2, fmValue, "VV"},      // 213
    {u"ASC", 1, 1, fmValue, "V"},             // 214
    {u"DBCS", 1, 1, fmValue, "V"},            // 215
    {u"RANK", 2, 3, fmValue, "VRV"},          // 216
    {},                                       // 217
    {},                                       // 218
    {u"ADDRESS", 2, 5, fmValue, "VVVVV"},     // 219
    {u"DAYS360", 2, 3, fmValue, "VVV"},       // 220
    {u"TODAY", 0, 0, fmValue, "-"},           // 221
    {u"VDB", 5, 7, fmValue, "VVVVVVV"},       // 222
    {},                                       // 223
    {},                                       // 224
    {},                                       // 225
    {},                                       // 226
    {u"MEDIAN", 1, 30, fmValue, "R"},         // 227
    {u"SUMPRODUCT", 1, 30, fmValue, "A"},     // 228
    {u"SINH", 1, 1, fmValue, "V"},            // 229
    {u"COSH", 1, 1, fmValue, "V"},            // 230
    {u"TANH", 1, 1, fmValue, "V"},            // 231
    {u"ASINH", 1, 1, fmValue, "V"},           // 232
    {u"ACOSH", 1, 1, fmValue, "V"},           // 233
    {u"ATANH", 1, 1, fmValue, "V"},           // 234
    {u"DGET", 3, 3, fmValue, "RRR"},          // 235
    {},                                       // 236
    {},                                       // 237
    {},                                       // 238
    {},                                       // 239
    {},                                       // 240
    {},                                       // 241
    {},                                       // 242
    {},                                       // 243
    {u"INFO", 1, 1, fmValue, "V"},            // 244
    {},                                       // 245
    {},                                       // 246
    {u"DB", 4, 5, fmValue, "VVVVV"},          // 247
    {},                                       // 248
    {},                                       // 249
    {},                                       // 250
    {},                                       // 251
    {u"FREQUENCY", 2, 2, fmArray, "RR"},      // 252
    {},                                       // 253
    {},                                       // 254
    {},                                       // 255
    {},                                       // 256
    {},                                       // 257
    {},                                       // 258
    {},                                       // 259
    {},                                       // 260
    {u"ERROR.TYPE", 1, 1, fmValue, "V"},      // 261
    {},                                       // 262
    {},                                       // 263
    {},                                       // 264
    {},                                       // 265
    {},                                       // 266
    {},                                       // 267
    {},                                       // 268
    {u"AVEDEV", 1, 30, fmValue, "R"},         // 269
    {u"BETADIST", 3, 5, fmValue, "VVVVV"},    // 270
    {u"GAMMALN", 1, 1, fmValue, "V"},         // 271
    {u"BETAINV", 3, 5, fmValue, "VVVVV"},     // 272
    {u"BINOMDIST", 4, 4, fmValue, "VVVV"},    // 273
    {u"CHIDIST", 2, 2, fmValue, "VV"},        // 274
    {u"CHIINV", 2, 2, fmValue, "VV"},         // 275
    {u"COMBIN", 2, 2, fmValue, "VV"},         // 276
    {u"CONFIDENCE", 3, 3, fmValue, "VVV"},    // 277
    {u"CRITBINOM", 3, 3, fmValue, "VVV"},     // 278
    {u"EVEN", 1, 1, fmValue, "V"},            // 279
    {u"EXPONDIST", 3, 3, fmValue, "VVV"},     // 280
    {u"FDIST", 3, 3, fmValue, "VVV"},         // 281
    {u"FINV", 3, 3, fmValue, "VVV"},          // 282
    {u"FISHER", 1, 1, fmValue, "V"},          // 283
    {u"FISHERINV", 1, 1, fmValue, "V"},       // 284
    {u"FLOOR", 2, 2, fmValue, "VV"},          // 285
    {u"GAMMADIST", 4, 4, fmValue, "VVVV"},    // 286
    {u"GAMMAINV", 3, 3, fmValue, "VVV"},      // 287
    {u"CEILING", 2, 2, fmValue, "VV"},        // 288
    {u"HYPGEOMDIST", 4, 4, fmValue, "VVVV"},  // 289
    {u"LOGNORMDIST", 3, 3, fmValue, "VVV"},   // 290
    {u"LOGINV", 3, 3, fmValue, "VVV"},        // 291
    {u"NEGBINOMDIST", 3, 3, fmValue, "VVV"},  // 292
    {u"NORMDIST", 4, 4, fmValue, "VVVV"},     // 293
    {u"NORMSDIST", 1, 1, fmValue, "V"},       // 294
    {u"NORMINV", 3, 3, fmValue, "VVV"},       // 295
    {u"NORMSINV", 1, 1, fmValue, "V"},        // 296
    {u"STANDARDIZE", 3, 3, fmValue, "VVV"},   // 297
    {u"ODD", 1, 1, fmValue, "V"},             // 298
    {u"PERMUT", 2, 2, fmValue, "VV"},         // 299
    {u"POISSON", 3, 3, fmValue, "VVV"},       // 300
    {u"TDIST", 3, 3, fmValue, "VVV"},         // 301
    {u"WEIBULL", 4, 4, fmValue, "VVVV"},      // 302
    {u"SUMXMY2", 2, 2, fmValue, "AA"},        // 303
    {u"SUMX2MY2", 2, 2, fmValue, "AA"},       // 304
    {u"SUMX2PY2", 2, 2, fmValue, "AA"},       // 305
    {u"CHITEST", 2, 2, fmValue, "AA"},        // 306
    {u"CORREL", 2, 2, fmValue, "AA"},         // 307
    {u"COVAR", 2, 2, fmValue, "AA"},          // 308
    {u"FORECAST", 3, 3, fmValue, "VAA"},      // 309
    {u"FTEST", 2, 2, fmValue, "AA"},          // 310
    {u"INTERCEPT", 2, 2, fmValue, "AA"},      // 311
    {u"PEARSON", 2, 2, fmValue, "AA"},        // 312
    {u"RSQ", 2, 2, fmValue, "AA"},            // 313
    {u"STEYX", 2, 2, fmValue, "AA"},          // 314
    {u"SLOPE", 2, 2, fmValue, "AA"},          // 315
    {u"TTEST", 4, 4, fmValue, "AAVV"},        // 316
    {u"PROB", 3, 4, fmValue, "AAVV"},         // 317
    {u"DEVSQ", 1, 30, fmValue, "R"},          // 318
    {u"GEOMEAN", 1, 30, fmValue, "R"},        // 319
    {u"HARMEAN", 1, 30, fmValue, "R"},        // 320
    {u"SUMSQ", 0, 30, fmValue, "R"},          // 321
    {u"KURT", 1, 30, fmValue, "R"},           // 322
    {u"SKEW", 1, 30, fmValue, "R"},           // 323
    {u"ZTEST", 2, 3, fmValue, "RVV"},         // 324
    {u"LARGE", 2, 2, fmValue, "RV"},          // 325
    {u"SMALL", 2, 2, fmValue, "RV"},          // 326
    {u"QUARTILE", 2, 2, fmValue, "RV"},       // 327
    {u"PERCENTILE", 2, 2, fmValue, "RV"},     // 328
    {u"PERCENTRANK", 2, 3, fmValue, "RVV"},   // 329
    {u"MODE", 1, 30, fmValue, "A"},           // 330
    {u"TRIMMEAN", 2, 2, fmValue, "RV"},       // 331
    {u"TINV", 2, 2, fmValue, "VV"},           // 332
    {},                                       // 333
    {},                                       // 334
    {},                                       // 335
    {u"CONCATENATE", 0, 30, fmValue, "V"},    // 336
    {u"POWER", 2, 2, fmValue, "VV"},          // 337
    {},                                       // 338
    {},                                       // 339
    {},                                       // 340
    {},                                       // 341
    {u"RADIANS", 1, 1, fmValue, "V"},         // 342
    {u"DEGREES", 1, 1, fmValue, "V"},         // 343
    {u"SUBTOTAL", 2, 30, fmValue, "VR"},      // 344
    {u"SUMIF", 2, 3, fmValue, "RVR"},         // 345
    {u"COUNTIF", 2, 2, fmValue, "RV"},        // 346
    {u"COUNTBLANK", 1, 1, fmValue, "R"},      // 347
    {},                                       // 348
    {},                                       // 349
    {u"ISPMT", 4, 4, fmValue, "VVVV"},        // 350
    {u"DATEDIF", 3, 3, fmValue, "VVV"},       // 351
    {u"DATESTRING", 1, 1, fmValue, "V"},      // 352
    {u"NUMBERSTRING", 2, 2, fmValue, "VV"},   // 353
    {u"ROMAN", 1, 2, fmValue, "VV"},          // 354
    {},                                       // 355
    {},                                       // 356
    {},                                       // 357
    {u"GETPIVOTDATA", 2, 30, fmValue, "V"},   // 358
    {u"HYPERLINK", 1, 2, fmValue, "VV"},      // 359
    {u"PHONETIC", 1, 1, fmValue, "R"},        // 360
    {u"AVERAGEA", 1, 30, fmValue, "R"},       // 361
    {u"MAXA", 1, 30, fmValue, "R"},           // 362
    {u"MINA", 1, 30, fmValue, "R"},           // 363
    {u"STDEVPA", 1, 30, fmValue, "R"},        // 364
    {u"VARPA", 1, 30, fmValue, "R"},          // 365
    {u"STDEVA", 1, 30, fmValue, "R"},         // 366
    {u"VARA", 1, 30, fmValue, "R"},           // 367
};
// Pins the array length to 368, so a dropped or extra entry fails to compile instead of silently
// moving later functions to other indices.
static_assert(std::size(Functions) == 368);

// Indices of the named entries, sorted by name, for binary search.
struct TNameIndex {
  // Positions of the named entries, in name order; only the first Count slots are filled, and the
  // rest stay 0. int16_t is wide enough because positions run from 0 to 367.
  std::array<int16_t, std::size(Functions)> Order{};
  // Number of named entries collected, which is the end of the searchable part of Order.
  size_t Count = 0;
  // Unnamed gaps are left out, so an empty or unknown name can never match a gap. For example,
  // FindFunction(u"") returns -1 rather than 53.
  TNameIndex() {
    for (size_t i = 0; i < std::size(Functions); ++i)
      if (!Functions[i].Name.empty()) Order[Count++] = static_cast<int16_t>(i);
    // u16string_view's operator< compares char16_t code units one by one, which matches the
    // comparison FindFunction's lower_bound uses. Names must be unique: std::sort is not stable,
    // so with a repeated name it is unspecified which of the positions a lookup returns.
    std::sort(Order.begin(), Order.begin() + Count,
              [](int16_t a, int16_t b) { return Functions[a].Name < Functions[b].Name; });
  }
};

}  // namespace

// Maps the argument at `position` to a token class through the letter string. Positions past the
// string's end reuse its last letter. For example, CHOOSE's "VR" gives position 0 'V' (fmValue),
// and position 5 becomes min(5, 1) = 1, which is 'R' (fmRef). An empty string, as in an unused
// entry, reads as '-'.
TFmReturnType TFunctionEntry::ParamClass(int position) const {
  char letter = ParamClasses.empty()
                    ? '-'
                    : ParamClasses[std::min<size_t>(position, ParamClasses.size() - 1)];
  // Only 'R' and 'A' select a reference or array class. 'V', '-' and any other letter fall through
  // to fmValue, so a function declared with no arguments still gives a defined class if asked.
  return letter == 'R' ? fmRef : letter == 'A' ? fmArray : fmValue;
}

// The span views the static array itself, so it stays valid for the whole program and can be
// indexed directly with a token's function index. The caller must still check Name for emptiness
// before treating an index as a real function.
std::span<const TFunctionEntry> FunctionTable() {
  return Functions;
}

// Lookup is exact and case-sensitive, so callers must upper-case the name first. "sum" and "SUM "
// both give -1, while "SUM" gives 4.
int FindFunction(std::u16string_view upperName) {
  // A function-local static is built on the first call only, and C++ makes that initialisation
  // thread-safe. The sorted order therefore costs nothing until a name is first looked up.
  static const TNameIndex index;
  auto end = index.Order.begin() + index.Count;
  // lower_bound with a mixed comparator: the stored index comes first and the searched name
  // second, as the algorithm requires. It finds the first named entry whose name is not less than
  // upperName.
  auto it = std::lower_bound(
      index.Order.begin(), end, upperName,
      [](int16_t entry, std::u16string_view name) { return Functions[entry].Name < name; });
  // lower_bound only finds where the name would go, so equality must still be checked. For
  // example, "SU" lands on "SUBSTITUTE" (nothing sorts between them) and fails the check. "ZZZ"
  // sorts after "ZTEST", lands on end, and also gives -1.
  return it != end && Functions[*it].Name == upperName ? *it : -1;
}

}  // namespace xls
