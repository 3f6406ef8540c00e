// TAnalyser: the reading of a Japanese text by the morphological analyser
// MeCab with the IPADIC dictionary. Words with kanji are read by the
// dictionary, in hiragana; everything else (kana, Latin letters, digits,
// symbols, spaces, and words the dictionary has no reading for) reads as
// itself. A text without kanji never reaches the analyser.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

namespace MeCab {
class Model;
class Tagger;
class Lattice;
}  // namespace MeCab

namespace reading {

// The dictionary as Debian installs it.
inline constexpr const char* DefaultDictionary = "/var/lib/mecab/dic/ipadic-utf8";

// The analyser could not be started; what() says why, for the user.
class EReadingUnavailable : public core::EVarnelError {
 public:
  using core::EVarnelError::EVarnelError;
};

class TAnalyser {
 public:
  // Loads the dictionary in the folder; throws EReadingUnavailable when it
  // cannot.
  explicit TAnalyser(const std::string& dictionary = DefaultDictionary);
  ~TAnalyser();
  TAnalyser(const TAnalyser&) = delete;
  TAnalyser& operator=(const TAnalyser&) = delete;

  // What one thread needs to analyse texts one after the other; each thread
  // has its own, while the analyser is shared.
  class TSession {
   public:
    explicit TSession(const TAnalyser& analyser);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    // Appends the reading of text to out.
    void AppendReading(std::u16string_view text, std::u16string& out);

   private:
    const TAnalyser& analyser_;
    MeCab::Lattice* lattice_;
    std::string sentence_;  // the text in UTF-8
  };

  // The reading of one text (a session of its own).
  std::u16string Reading(std::u16string_view text) const;

 private:
  MeCab::Model* model_ = nullptr;
  MeCab::Tagger* tagger_ = nullptr;
};

}  // namespace reading
