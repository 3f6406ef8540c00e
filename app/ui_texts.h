// Fixed texts of the user interface that the window and its dialogs show.
#pragma once

#include <string_view>

namespace app {

inline constexpr std::u16string_view AppName = u"varnel";
inline constexpr std::u16string_view NoFile = u"no file";

// Filter of both file dialogs: text files, spreadsheet files, all files,
// each listing every extension the program reads.
inline constexpr std::u16string_view DialogFilter =
    u"テキストファイル(*.CSV;*.TSV;*.TXT)|*.CSV;*.TSV;*.TXT|"
    u"EXCELファイル(*.XLS;*.XLSX;*.XLSM)|*.XLS;*.XLSX;*.XLSM|すべてのファイル(*.*)|*.*";
// Its entries by index.
inline constexpr int DialogFilterText = 0;
inline constexpr int DialogFilterWorkbooks = 1;

// The About box.
inline constexpr std::u16string_view AboutCaption = u"バージョン情報";
inline constexpr std::u16string_view AboutProductName = u"Varnel";
inline constexpr std::u16string_view AboutVersion = u"Version 1.1 XLS対応";
// The formats read and written, under the version.
inline constexpr std::u16string_view AboutFormats =
    u"読み込み: CSV・TSV・TXT・XLS・XLSX・XLSM\n"
    u"保存: CSV・TSV・TXT・XLS・XLSX\n"
    u"文字コード: UTF-8・UTF-16・Shift-JIS（保存は UTF-8・Shift-JIS）";
inline constexpr std::u16string_view AboutRights = u"Copyright © 2026 Varnel developers";

// The search bar's buttons.
inline constexpr std::u16string_view SearchNextCaption = u"次へ";
inline constexpr std::u16string_view SearchPrevCaption = u"前へ";

// The 重複 panel's menu, in the order of TDuplicatesItem.
enum TDuplicatesItem : int { ItemAddCounts = 0, ItemRemoveDuplicates = 1, ItemSortByCount = 2 };
inline constexpr std::u16string_view DuplicatesMenuItems[] = {u"出現数を付ける", u"重複を削除",
                                                              u"出現数順に並べ替え"};

// The context menu of the cells and the row headers, in the order of
// TCellMenuItem.
enum TCellMenuItem : int {
  ItemInsertRows = 0,
  ItemDeleteRows,
  ItemCut,
  ItemCopy,
  ItemPaste,
  ItemClear,
};
inline constexpr std::u16string_view CellMenuItems[] = {u"行を挿入", u"行を削除", u"切り取り",
                                                        u"コピー",   u"貼り付け", u"内容を消去"};

// Pictures of the image list, by index, that panel texts and cell (0, 0) use.
inline constexpr int ImageEditMode = 2;
inline constexpr int ImageViewMode = 3;

}  // namespace app
