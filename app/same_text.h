// "The same word" at the level the user chose (同一視), as the keys core's
// duplicate commands group texts by: nothing at the exact level (equal texts
// are the same), the kana-width fold of each text, or the kana-width fold of
// each text's reading as the reading order takes it.
#pragma once

#include "core/row_sort.h"
#include "core/text_groups.h"
#include "reading/reading_order.h"
#include "text/fold.h"

namespace app {

// REQUIRES: order outlives the keys. Readings raise progress to 50 percent.
core::TSameTextKeys SameTextKeys(text::TFold fold, reading::TReadingOrder& order,
                                 core::TSortProgress* progress = nullptr);

}  // namespace app
