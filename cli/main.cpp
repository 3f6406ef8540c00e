// varnel-batch: the main window's commands without a window. It starts the
// window's logic, clicks the panels that reach the options given, opens INPUT,
// sorts, and saves to OUTPUT or prints the grid as JSON.
#include <csignal>
#include <cerrno>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form1.h"
#include "cli/batch_platform.h"
#include "cli/grid_json.h"
#include "core/file_access.h"
#include "core/large_allocator.h"
#include "core/safe_file.h"
#include "core/utf8.h"

namespace {

// Printed to standard output by --help, and to standard error after every usage error.
constexpr std::string_view Usage =
    R"(Usage: varnel-batch [OPTIONS] INPUT [OUTPUT]

Opens INPUT as varnel does (a name ending in .xls, in any letter case, as an
Excel 97-2003 workbook; .xlsx or .xlsm, or any zip package holding
xl/workbook.xml, as an Excel workbook; any other name as delimited text),
optionally sorts its rows by column 1, and saves the result to OUTPUT (a new
.xlsx when its name ends so). Without OUTPUT the data area
is printed on standard output as UTF-8 JSON:
  {"rowCount": R, "colCount": C, "cells": [[row 1 ...], ...]}
with rows 1 ... R-1 and columns 1 ... C-1 of the grid, every cell a string.

Options (the defaults are varnel's start settings):
  --delimiter tab|comma    field delimiter for reading INPUT and for writing
                           an OUTPUT whose name ends in neither .csv (always
                           comma) nor .tsv (always tab); without it INPUT's
                           name decides as in varnel (.csv comma, .tsv and .txt
                           tab, other names tab)
  --encoding sjis|utf8     encoding of delimited OUTPUT: Shift-JIS or UTF-8
                           with a byte-order mark; without it delimited INPUT's
                           own (UTF-8 with or without its mark as it was,
                           UTF-16 as UTF-8 with a mark), Shift-JIS after a
                           workbook
  --count-order many|few   larger or smaller word/character counts first (many)
  --text-order asc|desc    ascending or descending text order (asc)
  --collation code|reading how texts compare: by their character codes, or by
                           their readings in the order of a Japanese
                           dictionary (kanji read by MeCab with IPADIC) (code)
  --sort words|chars|text|count
                           sort by words, then characters, then text; by
                           characters, then text; by text alone; or by how
                           often each column-1 word occurs (more first, or
                           fewer with --count-order few; words of one count in
                           the text order, the rows of a word together) (no sort)
  --header                 row 1 is a header: every sort leaves it in place
  --no-header              row 1 is data (without either, a workbook whose
                           row 1 holds only texts above a column of numbers
                           or dates has a header, delimited text none)
  --fold exact|kana-width|reading
                           which column-1 words count as the same for
                           --counts, --dedupe and --sort count: equal texts;
                           texts equal after Unicode NFKC, case folding and
                           katakana read as hiragana (ｶﾞ = ガ = が, Ａ = a);
                           or texts with the same reading (猫 = ねこ = ネコ),
                           folded likewise (exact)
  --counts                 add a column after the last used one holding, for
                           each row, how many rows hold the same word
  --dedupe                 keep the first row of each word, in the rows'
                           order, and remove the others; with --counts the
                           count column holds each word's number of rows
  --help                   show this text

The work runs in this order: read, remove duplicates and add counts, sort,
write; --sort count orders the rows by the counts they had before duplicates
were removed. Rows whose column-1 cell is empty are never counted or removed.

Saving trims empty trailing rows and columns; OUTPUT's extension chooses the
format as for INPUT.

Exit status: 0 success; 1 a file or standard output could not be read or
written (the message goes to standard error); 2 bad usage, or a warning of
varnel's commands such as a missing or empty INPUT or nothing to save (the
warning goes to standard error), or a Shift-JIS OUTPUT that cannot hold some
characters: it is written with "?" in their place, and standard error tells
how many there are and the first cell (row, column) that holds one. A
delimited INPUT with bytes that are no characters (read as U+FFFD) or a
quote never closed (the rest of the file read as its last cell) is read and
saved or printed all the same; standard error names the line and the status
is 2. A workbook cell whose text is longer than the 32,767 characters a cell
holds is read up to them; standard error names the cell and the status is 2.
Saving into an existing .xlsx or .xls OUTPUT that is no such workbook (a
password-protected one, a zip archive behind a self-extractor, another
format) is refused and the file left as it is (status 1). An INPUT beside
which an interrupted save left a complete backup is read as it is, with a
warning naming the backup.
)";

// Each flag stands for one click of a panel away from the window's start settings; Run replays
// those clicks.
struct TOptions {
  bool Comma = false, Utf8 = false, Few = false, Desc = false, Reading = false;
  // These stay false unless the option appears, and Run then lets INPUT's name or encoding decide.
  bool DelimiterGiven = false, EncodingGiven = false;
  bool Counts = false, Dedupe = false, SortByCount = false;
  // Empty when neither --header nor --no-header was given; the header detected on opening then
  // stands.
  std::optional<bool> Header;
  int FoldClicks = 0;  // clicks on the same-word toggle: 1 kana-width, 2 reading
  // -1 when there is no panel sort; --sort count also leaves it at -1 and sets SortByCount
  // instead.
  int SortPanel = -1;
  std::string Input;
  // Empty means the grid is printed as JSON rather than saved.
  std::optional<std::string> Output;
};

// Prints the reason and then the whole usage text to standard error, and gives status 2.
int BadUsage(const std::string& why) {
  std::cerr << "varnel-batch: " << why << "\n\n" << Usage;
  return 2;
}

// Parses the arguments; returns an exit status when the program should stop.
std::optional<int> Parse(const std::vector<std::string>& args, TOptions& options) {
  // Non-option arguments in their order: the first is INPUT, the second OUTPUT.
  std::vector<std::string> files;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "--help") {
      std::cout << Usage;
      return 0;
    }
    // Anything not starting with "--", and "--" alone, counts as a file name, so "-x" is a file,
    // not an option.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      files.push_back(arg);
      continue;
    }
    if (arg == "--counts" || arg == "--dedupe") {
      (arg == "--counts" ? options.Counts : options.Dedupe) = true;
      continue;
    }
    if (arg == "--header" || arg == "--no-header") {
      options.Header = arg == "--header";
      continue;
    }
    std::string name = arg, value;
    // The value follows "=" or is the next argument, taken whatever it looks like: "--sort
    // --header" gives the value "--header", which is then rejected as a bad value.
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (k + 1 < args.size()) {
      value = args[++k];
    } else {
      return BadUsage(arg + " needs a value");
    }
    // Sets the flag to true for the second spelling and false for the first; for any other value
    // it leaves the flag as it was and returns false.
    auto pick = [&](std::string_view a, std::string_view b, bool& second) {
      if (value == a || value == b) {
        second = value == b;
        return true;
      }
      return false;
    };
    bool ok = false;
    if (name == "--delimiter") {
      ok = pick("tab", "comma", options.Comma);
      options.DelimiterGiven = true;
    } else if (name == "--encoding") {
      ok = pick("sjis", "utf8", options.Utf8);
      options.EncodingGiven = true;
    } else if (name == "--count-order") {
      ok = pick("many", "few", options.Few);
    } else if (name == "--text-order") {
      ok = pick("asc", "desc", options.Desc);
    } else if (name == "--collation") {
      ok = pick("code", "reading", options.Reading);
    } else if (name == "--sort") {
      // "count" maps to no panel, but it sets SortByCount, so it is still accepted.
      const int panel = value == "words"   ? app::PanelSortWords
                        : value == "chars" ? app::PanelSortChars
                        : value == "text"  ? app::PanelSortText
                                           : -1;
      options.SortByCount = value == "count";
      ok = panel >= 0 || options.SortByCount;
      options.SortPanel = panel;
    } else if (name == "--fold") {
      // Any other word maps to 2 clicks here, but ok stays false and the value is rejected below.
      options.FoldClicks = value == "exact" ? 0 : value == "kana-width" ? 1 : 2;
      ok = value == "exact" || value == "kana-width" || value == "reading";
    } else {
      return BadUsage("unknown option " + name);
    }
    if (!ok) return BadUsage("bad value \"" + value + "\" for " + name);
  }
  if (files.empty()) return BadUsage("no INPUT given");
  if (files.size() > 2) return BadUsage("too many file names");
  options.Input = files[0];
  if (files.size() == 2) options.Output = files[1];
  return std::nullopt;
}

// Duplicates and counts, in edit mode as the window has them. Sorting by
// count first keeps each word's rows together in their order, so removing
// duplicates after it keeps the same rows as before it, and the kept rows
// stand in the order of the counts they had.
void RunDuplicates(const TOptions& options, app::TForm1& form) {
  // Returning early keeps the window out of edit mode when no duplicate command was asked for.
  if (!options.Counts && !options.Dedupe && !options.SortByCount) return;
  // Nothing here is undone: the history would only hold the removed rows.
  form.Editor.SetMemoryLimit(0);
  // These commands run in edit mode; switching back to view mode comes before the panel sort and
  // save clicks in Run.
  form.StatusBarPanelClick(app::PanelEditMode);
  if (options.SortByCount) form.SortByCount();
  // With --counts, RemoveDuplicates fills the count column itself, so AddCounts runs only when
  // nothing is removed.
  if (options.Dedupe)
    form.RemoveDuplicates(options.Counts);
  else if (options.Counts)
    form.AddCounts();
  form.StatusBarPanelClick(app::PanelViewMode);
}

// Runs the commands; false when one of them showed a warning.
bool Run(const TOptions& options, cli::TBatchPlatform& platform, app::TForm1& form) {
  // Starts the form as a window would, before any panel is clicked.
  form.FormCreate();
  form.FormActivate();
  // Each setting is a toggle from the start setting, so one click turns tab into comma, Shift-JIS
  // into UTF-8, many into few, and asc into desc.
  if (options.Comma) form.StatusBarPanelClick(app::PanelDelimiter);
  form.DelimiterFromName = !options.DelimiterGiven;
  form.EncodingFromFile = !options.EncodingGiven;
  if (options.Utf8) form.StatusBarPanelClick(app::PanelEncoding);
  if (options.Few) form.StatusBarPanelClick(app::PanelCountOrder);
  if (options.Desc) form.StatusBarPanelClick(app::PanelTextOrder);
  // Any message left by the collation click ends the run before INPUT is opened.
  if (options.Reading) {
    form.StatusBarPanelClick(app::PanelCollation);
    if (!platform.Messages.empty()) return false;
  }

  // The fold toggle advances one step per click: exact takes 0 clicks, kana-width 1, reading 2.
  for (int k = 0; k < options.FoldClicks; ++k) form.StatusBarPanelClick(app::PanelFold);
  if (!platform.Messages.empty()) return false;

  // No question to answer here: a backup an interrupted save left is told of.
  form.OfferBackups = false;
  // A backup found here only prints a warning; it does not affect the status.
  if (const std::optional<core::TBackup> backup = core::FindBackup(options.Input))
    std::cerr << "varnel-batch: warning: \"" << core::ValidUtf8(backup->Path)
              << "\" is a complete backup that an interrupted save left of \""
              << core::ValidUtf8(options.Input) << "\"; the file may be damaged and is read as "
              << "it is (copy the backup over it to restore it)\n";
  platform.OpenName = options.Input;  // names stay the bytes they were given as
  form.StatusBarPanelClick(app::PanelOpen);
  // What the reading warned of leaves the file read: the run goes on.
  if (platform.Messages.size() > form.ReadWarnings()) return false;
  // Clicks only when the detected header differs from the one asked for: --no-header on a workbook
  // opened with HeaderRow 1 gives one click, while --header there gives none.
  if (options.Header && (form.HeaderRow == 1) != *options.Header)
    form.StatusBarPanelClick(app::PanelHeader);
  RunDuplicates(options, form);
  // Runs after the duplicate commands, so it orders the rows that remain.
  if (options.SortPanel >= 0) form.StatusBarPanelClick(options.SortPanel);
  if (options.Output) {
    platform.SaveName = *options.Output;
    // The one question of a save: whether to write characters that Shift-JIS
    // cannot hold as "?". The file is written; the facts make the status 2.
    platform.ConfirmAnswer = true;
    form.StatusBarPanelClick(app::PanelSave);
    // A message from the save, such as nothing to save or a lossy Shift-JIS write, makes the
    // status 2.
    if (!platform.Messages.empty()) return false;
  } else {
    errno = 0;  // so that a failed write of the output leaves its own reason
    // Write failures are not checked here; main finds them when it flushes std::cout.
    cli::WriteGridJson(std::cout, form.Grid);
  }
  // True only when no message was collected at all, including reading warnings from the open.
  return platform.Messages.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Output cut by the file size limit is a write error to report, not the
  // end of the program.
  signal(SIGXFSZ, SIG_IGN);
  core::FitHeapToLimits();
  TOptions options;
  // A status comes back only for --help (0) or bad usage (2); otherwise the work starts.
  if (std::optional<int> status = Parse(std::vector<std::string>(argv + 1, argv + argc), options))
    return *status;

  cli::TBatchPlatform platform;
  // The form reaches the platform for file names and the save's answer, and leaves its warnings in
  // platform.Messages.
  app::TForm1 form(platform);
  try {
    const bool clean = Run(options, platform, form);
    // Checked after every run, since buffered output, JSON or a save to /dev/stdout, may fail only
    // here. When errno is 0 the message names EIO.
    if (!std::cout.flush()) {
      std::cerr << "varnel-batch: "
                << core::FileErrorMessage("Cannot write file", "standard output",
                                          errno ? errno : EIO)
                << '\n';
      return 1;
    }
    // A run that was not clean falls through to print its messages and return 2.
    if (clean) return 0;
  } catch (const std::bad_alloc&) {
    std::cerr << "varnel-batch: Not enough memory to finish the work on \""
              << core::ValidUtf8(options.Input) << "\"\n";
    return 1;
  } catch (const std::exception& error) {
    // core::EVarnelError from the file layers.
    std::cerr << "varnel-batch: " << error.what() << '\n';
    return 1;
  }
  // Each collected message goes to standard error as its own prefixed line.
  for (const std::u16string& message : platform.Messages) {
    std::string text = core::ToUtf8(message);
    // The boxes' line breaks are CR LF; a terminal wants LF.
    for (size_t k; (k = text.find("\r\n")) != std::string::npos;) text.erase(k, 1);
    std::cerr << "varnel-batch: " << text << '\n';
  }
  // Any warning, including a file that was still written, ends with status 2.
  return 2;
}
