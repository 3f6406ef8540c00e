// Fixed texts of the user interface that the window and its dialogs show.
#pragma once

#include <string_view>

namespace app {

inline constexpr std::u16string_view AppName = u"varnel";
inline constexpr std::u16string_view NoFile = u"no file";

// Filter of both file dialogs: text files, spreadsheet files, all files.
inline constexpr std::u16string_view DialogFilter =
    u"テキストファイル(*.CSV;*.TXT)|*.CSV;*.TXT|EXCELファイル(*.XLS;*.XLSX)|*.XLS;*.XLSX;*.XLSM|"
    u"すべてのファイル(*.*)|*.*";

// The About box.
inline constexpr std::u16string_view AboutCaption = u"バージョン情報";
inline constexpr std::u16string_view AboutProductName = u"Varnel";
inline constexpr std::u16string_view AboutVersion = u"Version 1.1 XLS対応";
inline constexpr std::u16string_view AboutRights = u"Copyright © 2026 Varnel developers";

// The search bar's buttons.
inline constexpr std::u16string_view SearchNextCaption = u"次へ";
inline constexpr std::u16string_view SearchPrevCaption = u"前へ";

// The 重複 panel's menu, in the order of TDuplicatesItem.
enum TDuplicatesItem : int { ItemAddCounts = 0, ItemRemoveDuplicates = 1, ItemSortByCount = 2 };
inline constexpr std::u16string_view DuplicatesMenuItems[] = {u"出現数を付ける", u"重複を削除",
                                                              u"出現数順に並べ替え"};

// Pictures of the image list, by index, that panel texts and cell (0, 0) use.
inline constexpr int ImageEditMode = 2;
inline constexpr int ImageViewMode = 3;

}  // namespace app
