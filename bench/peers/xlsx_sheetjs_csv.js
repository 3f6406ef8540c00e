// Reads an .xlsx file with SheetJS (readFile) and turns its first sheet into
// CSV (sheet_to_csv), for the side-by-side figures of xlsx_import_bench.
// SheetJS is installed under bench/ by `npm install xlsx` (not committed).
// Usage: node xlsx_sheetjs_csv.js FILE; prints the seconds and the CSV's length.
const XLSX = require(__dirname + "/../node_modules/xlsx");
const start = process.hrtime.bigint();
const book = XLSX.readFile(process.argv[2]);
const csv = XLSX.utils.sheet_to_csv(book.Sheets[book.SheetNames[0]]);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(seconds.toFixed(6) + " " + csv.length);
