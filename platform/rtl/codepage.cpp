#include "platform/rtl/codepage.h"

#include <iconv.h>
#include <utf8proc.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// The 256 characters of one code page, built once through iconv.
struct CodePageTable {
  std::array<std::string, 256> toUtf8;          // "?" for a byte with no character
  std::unordered_map<char32_t, char> fromUtf8;  // code point -> byte
};

std::string IconvName(std::string_view codepage) {
  std::string name(codepage);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.starts_with("WIN")) return "CP" + name.substr(3);
  if (name.starts_with("DOS")) return "CP" + name.substr(3);
  if (name.starts_with("ISO8859_")) return "ISO-8859-" + name.substr(8);
  return name;
}

// The code point of one well-formed UTF-8 sequence.
char32_t DecodeUtf8(std::string_view s) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  char32_t cp = s.size() == 1   ? lead
                : s.size() == 2 ? lead & 0x1F
                : s.size() == 3 ? lead & 0x0F
                                : lead & 0x07;
  for (size_t k = 1; k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

std::string EncodeUtf8(char32_t cp) {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  return {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
}

void Map(CodePageTable& table, int b, std::string utf8) {
  table.fromUtf8.emplace(DecodeUtf8(utf8), static_cast<char>(b));
  table.toUtf8[b] = std::move(utf8);
}

std::unique_ptr<CodePageTable> BuildTable(std::string_view codepage) {
  iconv_t cd = iconv_open("UTF-8", IconvName(codepage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::invalid_argument("unknown code page '" + std::string(codepage) + "'");
  auto table = std::make_unique<CodePageTable>();
  std::vector<int> undefined;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b), out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The flush emits a letter that a stateful page (WIN1255, WIN1258) holds back
    // for a combining mark that may follow.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1) || outPtr == out)
      undefined.push_back(b);
    else
      Map(*table, b, std::string(out, outPtr - out));
  }
  iconv_close(cd);
  // Windows reads such a byte as the code point of its number; a text the back
  // office stored with one must come back unchanged.
  for (int b : undefined) {
    if (table->fromUtf8.contains(static_cast<char32_t>(b)))
      table->toUtf8[b] = "?";
    else
      Map(*table, b, EncodeUtf8(static_cast<char32_t>(b)));
  }
  return table;
}

const CodePageTable& Table(std::string_view codepage) {
  thread_local std::string lastName;
  thread_local const CodePageTable* last = nullptr;
  if (last && lastName == codepage) return *last;
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<CodePageTable>, std::less<>> tables;
  std::lock_guard lock(mutex);
  auto it = tables.find(codepage);
  if (it == tables.end()) it = tables.emplace(std::string(codepage), BuildTable(codepage)).first;
  lastName = codepage;
  last = it->second.get();
  return *last;
}

bool Ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when malformed.
size_t SequenceLength(std::string_view s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const size_t n = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// The bytes of the text; nullopt when it holds a character with no byte,
// unless `composed` (the text was composed already).
std::optional<std::string> Encode(const CodePageTable& table, std::string_view utf8,
                                  bool composed) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      bytes += utf8[i++];
      continue;
    }
    const size_t n = SequenceLength(utf8, i);
    if (n == 0) {
      bytes += '?';
      ++i;
      continue;
    }
    const auto it = table.fromUtf8.find(DecodeUtf8(utf8.substr(i, n)));
    const bool held = it != table.fromUtf8.end();
    if (!composed && !held) return std::nullopt;
    bytes += held ? it->second : '?';
    i += n;
  }
  return bytes;
}

// The text in composed form (NFC); malformed text as it is.
std::string Composed(std::string_view utf8) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &out,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (length < 0) return std::string(utf8);
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
}

}  // namespace

std::string ToCodePage(std::string_view utf8, std::string_view codepage) {
  const CodePageTable& table = Table(codepage);
  if (Ascii(utf8)) return std::string(utf8);
  // Text the page holds as it is, the common case, is converted in one pass and
  // not composed: a page that holds combining marks (WIN1258) keeps them.
  if (std::optional<std::string> bytes = Encode(table, utf8, false)) return *std::move(bytes);
  return *Encode(table, Composed(utf8), true);
}

std::string FromCodePage(std::string_view bytes, std::string_view codepage) {
  const CodePageTable& table = Table(codepage);
  if (Ascii(bytes)) return std::string(bytes);
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) utf8 += table.toUtf8[b];
  return utf8;
}
