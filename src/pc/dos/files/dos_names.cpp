/*
 * Gives the host names of a directory unique upper-case 8.3 names, matches such names against
 * wildcards and packs times into DOS date and time words. The mapping runs in four passes over
 * sorted entries: a pass skips entries that already have a name, and a shared set of taken names
 * keeps two entries from getting the same one. Nothing is kept between calls, so an alias stays
 * the same only if the caller hands back those given earlier.
 */
#include "pc/dos/files/dos_names.h"

#include <algorithm>
#include <set>

namespace pc {

namespace {

bool IsDosNameCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// The characters of a host name part that can stand in a DOS name, upper-cased; characters
// that Windows also replaces become '_', the rest (spaces, dots, non-ASCII bytes) are dropped.
std::string CleanPart(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (IsDosNameCharacter(c)) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    } else if (std::string_view("+,;=[]").find(c) != std::string_view::npos ||
               static_cast<unsigned char>(c) >= 0x80) {
      // Bytes are looked at one by one, so a letter of two UTF-8 bytes becomes two underscores.
      // The cast matters where char is signed: such bytes would otherwise be negative and fail the
      // comparison.
      out += '_';
    }
  }
  return out;
}

// Splits at the last dot: "a.b.mod" gives "a.b" and "mod". A name whose only dot comes first stays
// whole. Both views point into the argument's text, which must outlive them.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// 11-character blank-padded field form of a name or pattern.
std::string ToFields(std::string_view name) {
  std::string fields(11, ' ');
  auto [stem, extension] = SplitExtension(name);
  if (!name.empty() && name.front() == '.') {  // "." and ".." are names of their own
    stem = name;
    extension = {};
  }
  auto fill = [&fields](std::string_view part, std::size_t start, std::size_t width) {
    for (std::size_t i = 0, j = 0; i < part.size() && j < width; ++i, ++j) {
      if (part[i] == '*') {
        for (; j < width; ++j) fields[start + j] = '?';
        return;
      }
      fields[start + j] = part[i];
    }
  };
  fill(stem, 0, 8);
  fill(extension, 8, 3);
  return fields;
}

}  // namespace

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool FitsDosName(std::string_view hostName) {
  if (hostName.empty() || hostName.front() == '.') return false;
  // Splitting at the first dot leaves a second one in the extension, where it fails the character
  // test, so "A.B.C" does not fit.
  const auto dot = hostName.find('.');
  const std::string_view stem = hostName.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : hostName.substr(dot + 1);
  if (stem.empty() || stem.size() > 8) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), IsDosNameCharacter);
  };
  return valid(stem) && valid(extension);
}

std::string CutToDosName(std::string_view name) {
  const auto dot = name.find('.');
  // Without a dot, `dot` is npos, the largest value, so the limit of 8 wins.
  std::string cut(name.substr(0, std::min<std::size_t>(dot, 8)));
  if (dot != std::string_view::npos) {
    cut += '.';
    cut += name.substr(dot + 1, 3);
  }
  return cut;
}

std::vector<DosNameEntry> MapDirectoryNames(std::vector<std::string> hostNames,
                                            const std::vector<NameBinding>& bindings,
                                            const std::map<std::string, std::string>& keptAliases) {
  // Sorting makes the result independent of the order in which the host lists the names; it
  // decides who wins a clash.
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<DosNameEntry> entries;
  for (auto& name : hostNames) entries.push_back(DosNameEntry{std::move(name), {}});
  std::set<std::string> taken;
  // On a clash the entry stays unnamed, which leaves it to a later pass.
  auto claim = [&taken](DosNameEntry& entry, std::string dosName) {
    if (taken.count(dosName) != 0) return false;
    taken.insert(dosName);
    entry.dosName = std::move(dosName);
    return true;
  };

  for (const NameBinding& binding : bindings) {
    for (DosNameEntry& entry : entries) {
      if (!entry.dosName.empty()) continue;
      auto [stem, extension] = SplitExtension(entry.hostName);
      if (ToLowerAscii(stem) != ToLowerAscii(binding.hostStem)) continue;
      std::string dosExtension = extension.empty() ? binding.bareExtension : CleanPart(extension);
      // An extension that is too long is not cut here; the entry falls through to the alias
      // passes.
      if (dosExtension.size() > 3) continue;
      claim(entry, binding.dosStem + (dosExtension.empty() ? "" : "." + dosExtension));
    }
  }
  // Of two names that differ only in case, the first in sort order wins: "A.TXT" keeps its name
  // and "a.txt" goes on to an alias.
  for (DosNameEntry& entry : entries) {
    if (entry.dosName.empty() && FitsDosName(entry.hostName)) {
      claim(entry, ToUpperAscii(entry.hostName));
    }
  }
  // Kept aliases are claimed before new ones are numbered, so a new file cannot take one. If a
  // name from an earlier pass now holds the alias, the entry gets a new one.
  for (DosNameEntry& entry : entries) {
    if (!entry.dosName.empty()) continue;
    const auto kept = keptAliases.find(entry.hostName);
    if (kept != keptAliases.end()) claim(entry, kept->second);
  }
  for (DosNameEntry& entry : entries) {
    if (!entry.dosName.empty()) continue;
    std::string_view name = entry.hostName;
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);
    auto [stem, extension] = SplitExtension(name);
    std::string base = CleanPart(stem);
    std::string dosExtension = CleanPart(extension).substr(0, 3);
    if (base.empty()) base = "_";
    for (int n = 1;; ++n) {
      const std::string tail = std::to_string(n);
      // Stem, tilde and number together stay within 8 characters: "longname.text" becomes
      // LONGNA~1.TEX, and with number 10 LONGN~10.TEX.
      std::string candidate = base.substr(0, 7 - tail.size());
      candidate += '~';
      candidate += tail;
      if (!dosExtension.empty()) {
        candidate += '.';
        candidate += dosExtension;
      }
      if (claim(entry, std::move(candidate))) break;
    }
  }
  return entries;
}

bool MatchesDosPattern(std::string_view dosName, std::string_view pattern) {
  const std::string name = ToFields(ToUpperAscii(dosName));
  const std::string fields = ToFields(ToUpperAscii(pattern));
  // A pattern without an extension asks for a blank one: "*" matches README but not A.MOD.
  for (std::size_t i = 0; i < 11; ++i) {
    if (fields[i] != '?' && fields[i] != name[i]) return false;
  }
  return true;
}

DosStamp DosStampOf(std::time_t when) {
  DosStamp stamp;
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return stamp;
  // The year has seven bits counted from 1980, so 2107 is the last that fits.
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  stamp.date =
      static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Five bits are left for the seconds, so they are halved: 13:45:30 packs to 0x6DAF.
  stamp.time =
      static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return stamp;
}

}  // namespace pc
