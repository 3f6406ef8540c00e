#include "xls/model/sst.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "xls/biff/record_ids.h"
#include "xls/model/workbook.h"
#include "xls/ole2/ole2_builder.h"
#include "xls/testing/workbook_builder.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

using namespace xls::testing;

Bytes Wide(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) out = Cat({out, U16(c)});
  return out;
}

// The SST and EXTSST records the table writes.
std::vector<TRecord> Saved(TSST& table) {
  table.FixRefs();
  Bytes out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  table.SaveToStream(writer);
  writer.Flush();
  EXPECT_EQ(static_cast<int64_t>(out.size()), table.TotalSize());
  return Records(out);
}

TEST(SST, ReferencesAndCompaction) {
  TSST table;
  int64_t same = -1;
  for (int i = 0; i < 1000; ++i) same = table.AddString(u"same");
  const int64_t other = table.AddString(u"other");
  EXPECT_EQ(table.Count(), 2u);
  table.Release(other);  // its only cell got another value
  std::vector<TRecord> records = Saved(table);
  EXPECT_EQ(records[0].Data, Cat({U32(1000), U32(1), Narrow("same")}));
  // After the save a kept string is found again; a dropped one is made anew.
  EXPECT_EQ(table.AddString(u"same"), same);
  const int64_t again = table.AddString(u"other");
  EXPECT_NE(again, other);
  EXPECT_EQ(table.RefCount(again), 1u);
  EXPECT_EQ(table.Count(), 2u);

  // One string in more cells than 16 bits count keeps every reference.
  TSST wide;
  for (int i = 0; i < 70000; ++i) wide.AddString(u"x");
  records = Saved(wide);
  EXPECT_EQ(records[0].Data, Cat({U32(70000), U32(1), Narrow("x")}));
}

TEST(SST, StoredFormAndSavedOrder) {
  TSST table;
  const int64_t latin = table.AddString(u"caf\u00e9");
  const int64_t japanese = table.AddString(u"a語");
  const int64_t rich = table.AddString(u"ab", std::vector<TRTFRun>{{1, 5}});
  EXPECT_EQ(Bytes(table.EntryBytes(latin).begin(), table.EntryBytes(latin).end()),
            Cat({U16(4), Bytes{0, 'c', 'a', 'f', 0xE9}}));
  EXPECT_EQ(Bytes(table.EntryBytes(japanese).begin(), table.EntryBytes(japanese).end()),
            Cat({U16(2), Bytes{1}, Wide(u"a語")}));
  EXPECT_EQ(table.GetRichString(rich), (TRichString{u"ab", {{1, 5}}}));
  // The same text with other runs is another string.
  EXPECT_NE(table.AddString(u"ab"), rich);

  // Saved by size, then bytewise: not in the order added.
  TSST ordered;
  for (auto text : {u"bb", u"c", u"ab", u"a"}) ordered.AddString(text);
  std::vector<TRecord> records = Saved(ordered);
  EXPECT_EQ(records[0].Data,
            Cat({U32(4), U32(4), Narrow("a"), Narrow("c"), Narrow("ab"), Narrow("bb")}));
}

TEST(SST, LongStringsSplitOverContinueRecords) {
  TSST table;
  table.AddString(std::u16string(9000, u'x'));
  std::vector<TRecord> records = Saved(table);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Data.size(), 8224u);  // 8 count bytes, 3 string header bytes, 8213 chars
  EXPECT_EQ(records[1].Id, rid::Continue);
  EXPECT_EQ(records[1].Data, Cat({Bytes{0}, Bytes(787, 'x')}));
  EXPECT_EQ(records[2].Id, rid::ExtSst);
}

TEST(SST, ExtSstBuckets) {
  for (auto [strings, bucketSize, buckets] :
       {std::tuple{2000, 16, 125}, std::tuple{10, 8, 2}, std::tuple{0, 8, 0}}) {
    TSST table;
    for (int i = 0; i < strings; ++i)
      table.AddString(u"s" + std::u16string(1, char16_t(0x4E00 + i)));
    const TRecord extSst = Saved(table).back();
    ASSERT_EQ(extSst.Id, rid::ExtSst);
    EXPECT_EQ(cells::GetU16(extSst.Data.data()), bucketSize);
    EXPECT_EQ(extSst.Data.size(), 2u + 8 * buckets);
  }
}

// An SST record whose strings continue in CONTINUE records, as parts of bytes.
std::unique_ptr<TBaseRecord> SstRecord(uint32_t strings, const std::vector<Bytes>& parts) {
  auto record =
      std::make_unique<TBaseRecord>(rid::Sst, Cat({U32(strings), U32(strings), parts[0]}));
  TBaseRecord* tail = record.get();
  for (size_t i = 1; i < parts.size(); ++i) {
    tail->AddContinue(std::make_unique<TBaseRecord>(rid::Continue, parts[i]));
    tail = tail->ContinueRecord();
  }
  return record;
}

// The same record as it lies in a stream: its data, then the CONTINUE
// records with their headers.
struct TStreamForm {
  Bytes Data, Continues;
  TRecordCursor Cursor() const { return TRecordCursor(Data, Continues); }
};
TStreamForm SstInStream(uint32_t strings, const std::vector<Bytes>& parts) {
  TStreamForm form{Cat({U32(strings), U32(strings), parts[0]}), {}};
  for (size_t i = 1; i < parts.size(); ++i)
    form.Continues = Cat({form.Continues, U16(rid::Continue),
                          U16(static_cast<uint16_t>(parts[i].size())), parts[i]});
  return form;
}

TEST(SST, LoadsStringsSplitAtEveryKindOfBoundary) {
  struct Case {
    const char* name;
    std::vector<Bytes> parts;
    TRichString expected;
  } cases[] = {
      {"compressed, then UTF-16",
       {Cat({U16(6), Bytes{0}, Bytes{'a', 'b', 'c'}}), Cat({Bytes{1}, Wide(u"d語f")})},
       {u"abcd語f", {}}},
      {"UTF-16, then compressed",
       {Cat({U16(3), Bytes{1}, Wide(u"語")}), Cat({Bytes{0}, Bytes{'a', 'b'}})},
       {u"語ab", {}}},
      {"a surrogate pair across the boundary",
       {Cat({U16(3), Bytes{1}, Wide(u"x\xD83C")}), Cat({Bytes{1}, Wide(u"\xDF63")})},
       {u"x\U0001F363", {}}},
      {"the header across the boundary",
       {Bytes{2}, Cat({Bytes{0, 8}, U16(1), Bytes{'h', 'i'}, U16(0), U16(7)})},
       {u"hi", {{0, 7}}}},
      {"rich runs across the boundary",
       {Cat({U16(3), Bytes{8}, U16(2), Bytes{'a', 'b', 'c'}, U16(0), U16(1), U16(2)}), U16(3)},
       {u"abc", {{0, 1}, {2, 3}}}},
      {"far-east data across the boundary",
       {Cat({U16(2), Bytes{4}, U32(5), Bytes{'o', 'k', 1, 2}}), Bytes{3, 4, 5}},
       {u"ok", {}}},
      {"three parts",
       {Cat({U16(5), Bytes{0}, Bytes{'a'}}), Cat({Bytes{1}, Wide(u"bc")}),
        Cat({Bytes{0}, Bytes{'d', 'e'}})},
       {u"abcde", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSST table;
    table.Load(*SstRecord(1, c.parts));
    EXPECT_EQ(table.GetRichString(table.EntryAt(0)), c.expected);
    TSST inStream;
    inStream.Load(SstInStream(1, c.parts).Cursor());
    EXPECT_EQ(inStream.GetRichString(inStream.EntryAt(0)), c.expected);
  }
  // The far-east block is kept.
  TSST table;
  table.Load(*SstRecord(1, cases[5].parts));
  std::span<const uint8_t> entry = table.EntryBytes(table.EntryAt(0));
  EXPECT_EQ(Bytes(entry.end() - 5, entry.end()), (Bytes{1, 2, 3, 4, 5}));

  // A CONTINUE that is missing, or empty where an option byte belongs.
  for (const auto& parts : {std::vector<Bytes>{Cat({U16(4), Bytes{0}, Bytes{'a'}})},
                            std::vector<Bytes>{Cat({U16(2), Bytes{0}, Bytes{'a'}}), Bytes{}}}) {
    for (bool inStream : {false, true}) {
      TSST broken;
      try {
        if (inStream)
          broken.Load(SstInStream(1, parts).Cursor());
        else
          broken.Load(*SstRecord(1, parts));
        ADD_FAILURE();
      } catch (const core::EVarnelError& e) {
        EXPECT_STREQ(e.what(), "Error reading record");
      }
    }
  }
}

// The far-east block of a string: its phonetic guide (font 6, properties
// 0x35) with the given phonetic text and runs (first phonetic character,
// first text character, text character count).
Bytes Guide(std::u16string_view phonetic, const std::vector<std::array<uint16_t, 3>>& runs) {
  Bytes rest = Cat({U16(6), U16(0x35), U16(uint16_t(runs.size())), U16(uint16_t(phonetic.size())),
                    U16(uint16_t(phonetic.size())), Wide(phonetic)});
  for (const auto& run : runs) rest = Cat({rest, U16(run[0]), U16(run[1]), U16(run[2])});
  return Cat({U16(1), U16(uint16_t(rest.size())), rest});
}

// A string's reading is its guide's phonetic text in place of the characters
// each run covers; the same guide in a string split over a CONTINUE reads the
// same.
TEST(SST, ReadingsFromPhoneticGuides) {
  struct Case {
    const char* name;
    std::u16string text;
    Bytes guide;  // empty: none
    std::u16string reading;
  } cases[] = {
      {"no guide", u"漢字", {}, u""},
      {"a guide without runs reads the whole text", u"漢字", Guide(u"カンジ", {}), u"カンジ"},
      {"a run covers the kanji", u"漢字with", Guide(u"カンジ", {{0, 0, 2}}), u"カンジwith"},
      {"two runs", u"東京と大阪", Guide(u"トウキョウオオサカ", {{0, 0, 2}, {5, 3, 2}}),
       u"トウキョウとオオサカ"},
      {"an empty guide", u"漢字", Guide(u"", {}), u""},
      {"runs beyond the text give the phonetic text", u"字", Guide(u"ジ", {{0, 0, 5}}), u"ジ"},
      {"runs out of order give the phonetic text", u"漢字",
       Guide(u"カンジ", {{0, 1, 1}, {2, 0, 1}}), u"カンジ"},
      {"a guide cut short is none", u"漢字", Bytes{1, 0, 4, 0, 6, 0, 0x35, 0}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t flags = c.guide.empty() ? 1 : 5;
    const Bytes head = Cat({U16(uint16_t(c.text.size())), Bytes{flags}});
    const Bytes size = c.guide.empty() ? Bytes{} : U32(uint32_t(c.guide.size()));
    TSST table;
    table.Load(*SstRecord(1, {Cat({head, size, Wide(c.text), c.guide})}));
    EXPECT_EQ(table.Reading(table.EntryAt(0)), c.reading);
    EXPECT_EQ(table.GetText(table.EntryAt(0)), c.text);
    if (c.guide.size() < 4) continue;
    TSST split;
    const Bytes all = Cat({head, size, Wide(c.text), c.guide});
    const size_t cut = all.size() - 3;
    split.Load(*SstRecord(
        1, {Bytes(all.begin(), all.begin() + cut), Bytes(all.begin() + cut, all.end())}));
    EXPECT_EQ(split.Reading(split.EntryAt(0)), c.reading);
  }
}

// Loaded strings, and strings added after them, are saved in the order of a
// literal comparison of their record forms (size, then bytes), however long
// the bytes they share; adding a loaded string again finds its entry.
TEST(SST, SavedOrderMatchesALiteralComparison) {
  std::vector<Bytes> forms;
  for (int i = 0; i < 150; ++i) {
    const std::string tail = std::to_string(i * 7919 % 1000);
    forms.push_back(Narrow("shared prefix " + tail));  // equal sizes, long equal prefixes
    if (i % 5 == 0) forms.push_back(Narrow("a longer shared prefix, past the sort keys " + tail));
    forms.push_back(Narrow(tail));
  }
  forms.push_back(Cat({U16(2), Bytes{1}, Wide(u"語a")}));
  forms.push_back(Cat({U16(2), Bytes{8}, U16(1), Bytes{'a', 'b'}, U16(0), U16(3)}));
  forms.push_back(forms[0]);  // a file may hold a string twice
  Bytes data;
  for (const Bytes& form : forms) data.insert(data.end(), form.begin(), form.end());

  TSST table;
  table.Load(*SstRecord(uint32_t(forms.size()), {data}));
  std::vector<int64_t> entries;
  for (uint32_t i = 0; i < forms.size(); ++i) entries.push_back(table.EntryAt(i));
  for (size_t i = 0; i < forms.size(); ++i) {
    const TRichString rich = table.GetRichString(entries[i]);
    const size_t first = std::find(forms.begin(), forms.end(), forms[i]) - forms.begin();
    EXPECT_EQ(table.AddString(rich.Value, rich.RTFRuns), entries[first]) << i;
  }
  std::vector<Bytes> expected = forms;
  expected.pop_back();  // the second copy has no reference and is dropped
  for (auto text : {"zz", "shared prefix 99x", "shared prefix 0000"}) {
    table.AddString(std::u16string(text, text + std::strlen(text)));
    expected.push_back(Narrow(text));
  }
  std::sort(expected.begin(), expected.end(), [](const Bytes& a, const Bytes& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  // One reference for each AddString: the duplicate's went to the first copy.
  Bytes saved = Cat({U32(uint32_t(forms.size() + 3)), U32(uint32_t(expected.size()))});
  for (const Bytes& form : expected) saved.insert(saved.end(), form.begin(), form.end());
  const std::vector<TRecord> records = Saved(table);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Data, saved);
}

// A loaded table already in saved order is saved without sorting; one out
// of order anywhere, however slightly, is sorted. Both are checked against a
// literal sort of random tables, some with duplicates.
TEST(SST, LoadedOrderIsKeptOnlyWhenItIsTheSavedOrder) {
  std::mt19937 random(12);
  auto literalLess = [](const Bytes& a, const Bytes& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  };
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<Bytes> forms;
    const int count = 2 + int(random() % 40);
    for (int i = 0; i < count; ++i) {
      std::string text(1 + random() % 4, 'a');
      for (char& c : text) c = char('a' + random() % 3);
      forms.push_back(random() % 4 ? Narrow(text) : Cat({U16(1), Bytes{1}, Wide(u"語")}));
    }
    std::sort(forms.begin(), forms.end(), literalLess);
    const bool disorder = trial % 2 == 1;
    if (disorder) {
      // Swap a pair that differs, so that the file is truly out of order.
      size_t i = random() % (forms.size() - 1), j = i + 1 + random() % (forms.size() - i - 1);
      if (forms[i] == forms[j]) continue;
      std::swap(forms[i], forms[j]);
    }
    Bytes data;
    for (const Bytes& form : forms) data.insert(data.end(), form.begin(), form.end());
    TSST table;
    table.Load(*SstRecord(uint32_t(forms.size()), {data}));
    for (uint32_t i = 0; i < forms.size(); ++i) table.AddRef(table.EntryAt(i));

    std::sort(forms.begin(), forms.end(), literalLess);
    Bytes saved = Cat({U32(uint32_t(forms.size())), U32(uint32_t(forms.size()))});
    for (const Bytes& form : forms) saved.insert(saved.end(), form.begin(), form.end());
    EXPECT_EQ(Saved(table)[0].Data, saved) << "trial " << trial;
  }
}

// The references a load counts by file index are the entries' own counts
// before and after EndLoad, and a release during the load keeps them.
TEST(SST, ReferencesCountedDuringALoad) {
  TSST table;
  table.Load(*SstRecord(3, {Cat({Narrow("a"), Narrow("b"), Narrow("a")})}));
  const int64_t a = table.RefAt(0), b = table.RefAt(1), second = table.RefAt(2);
  EXPECT_EQ(table.RefAt(0), a);
  EXPECT_EQ(table.RefCount(a), 2u);
  EXPECT_EQ(table.RefCount(b), 1u);
  table.AddRef(b);
  EXPECT_EQ(table.RefCount(b), 2u);
  table.Release(second);  // ends the load
  EXPECT_EQ(table.RefCount(second), 0u);
  EXPECT_EQ(table.RefAt(1), b);
  table.EndLoad();
  EXPECT_EQ(table.RefCount(a), 2u);
  EXPECT_EQ(table.RefCount(b), 3u);
  EXPECT_THROW(table.RefAt(3), core::EVarnelError);
  EXPECT_EQ(Saved(table)[0].Data, Cat({U32(5), U32(2), Narrow("a"), Narrow("b")}));
}

TEST(SST, DuplicatesInAFileStayApart) {
  TWorkbook workbook;
  TStreamBuilder b;
  b.Bof(5).Window1().BoundSheet("A");
  b.Add(rid::Sst, Cat({U32(2), U32(2), Narrow("x"), Narrow("x")})).Eof();
  b.Sheet(true, {LabelSst(0, 0, 1), LabelSst(0, 1, 0), LabelSst(1, 0, 1)});
  workbook.LoadFromBytes(static_cast<const Bytes&>(b));
  TSST& table = workbook.Globals().SST();
  const int64_t first = table.EntryAt(0), second = table.EntryAt(1);
  EXPECT_EQ(table.RefCount(first), 1u);
  EXPECT_EQ(table.RefCount(second), 2u);
  EXPECT_EQ(table.GetText(first), u"x");
}

// Strings the writer has to split in every way, saved into a workbook and read
// back by xlrd.
TEST(SST, XlrdReadsTheSplitStringsTheWriterSaves) {
  if (!core::testing::HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  std::vector<std::u16string> texts = {std::u16string(9000, u'x'), u"short"};
  std::u16string mixed;
  for (int i = 0; i < 9000; ++i) mixed += (i / 700) % 2 ? u'語' : char16_t(u'a' + i % 26);
  texts.push_back(mixed);
  std::u16string sushi;
  for (int i = 0; i < 5000; ++i) sushi += u"\U0001F363";
  texts.push_back(u"a" + sushi);
  texts.push_back(sushi);
  for (int i = 0; i < 400; ++i) texts.push_back(u"語" + std::u16string(i * 7 % 300, u'q'));
  texts.push_back(u"stored 16-bit, written 8-bit");

  // The fixture's SST goes on in CONTINUE records at string boundaries only;
  // the writer splits inside the strings.
  std::vector<Bytes> parts = {Cat({U32(uint32_t(texts.size())), U32(uint32_t(texts.size()))})};
  std::vector<TRecord> cells;
  for (size_t i = 0; i < texts.size(); ++i) {
    const bool wide = texts[i].find_first_not_of(u"xshort") != std::u16string::npos;
    if (parts.back().size() > 40000) parts.emplace_back();
    Bytes& part = parts.back();
    part.push_back(uint8_t(texts[i].size()));
    part.push_back(uint8_t(texts[i].size() >> 8));
    part.push_back(wide);
    for (char16_t c : texts[i]) {
      part.push_back(uint8_t(c));
      if (wide) part.push_back(uint8_t(c >> 8));
    }
    cells.push_back(LabelSst(uint16_t(i), 0, uint32_t(i)));
  }
  TStreamBuilder b;
  b.Bof(5).Window1().BoundSheet("A").Add(rid::Sst, parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) b.Add(rid::Continue, parts[i]);
  b.Eof().Sheet(true, cells);
  TWorkbook workbook;
  workbook.LoadFromBytes(static_cast<const Bytes&>(b));
  const Bytes stream = SaveStream(workbook);
  const std::vector<TRecord> records = Records(stream);
  EXPECT_GT(std::count_if(records.begin(), records.end(),
                          [](const TRecord& r) { return r.Id == rid::Continue; }),
            10);

  core::testing::TTempDir temp;
  const Bytes file = TOle2Builder::Flat({{u"Workbook", stream}}).Build().Bytes;
  std::ofstream(temp.Path("split.xls"), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows): sys.stdout.buffer.write(s.cell_value(r, 0).encode('utf-16-le') + "
      "b'\\n\\0')\n";
  std::ofstream(temp.Path("read.py")) << script;
  const std::string out = core::testing::RunCommand("/usr/bin/python3 '" + temp.Path("read.py") +
                                                    "' '" + temp.Path("split.xls") + "'");
  std::u16string expected;
  for (const auto& t : texts) expected += t + u"\n";
  ASSERT_EQ(out.size() % 2, 0u) << out.substr(0, 2000);
  const std::u16string read(reinterpret_cast<const char16_t*>(out.data()), out.size() / 2);
  const size_t mismatch =
      std::mismatch(read.begin(), read.end(), expected.begin(), expected.end()).first -
      read.begin();
  EXPECT_EQ(mismatch, expected.size()) << "xlrd read " << read.size() << " code units";
}

}  // namespace
}  // namespace xls
