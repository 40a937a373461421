#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// How host names look to DOS: upper-case 8.3 names, with "~N" aliases for names that do not
// fit. The mapping of one directory depends on the names in it and on the aliases it gave
// before: an alias once given stays with its host name while that exists, so that a name the
// program holds still finds its file when other files come and go beside it.

// A host name that DOS can show as it is (ignoring case): 1..8 name characters, an optional
// dot with 1..3 more, all of them valid in DOS names.
bool FitsDosName(std::string_view hostName);

// A typed name as DOS reads it: the part before the first dot cut to 8 characters, the part
// after it to 3 ("ONDASCOPE.EXE" is ONDASCOP.EXE).
std::string CutToDosName(std::string_view name);

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

struct NameBinding {
  std::string hostStem;       // compared without regard to case
  std::string dosStem;        // the DOS name part these host files get
  std::string bareExtension;  // the DOS extension of the host name without one ("EXE")
};

struct DosNameEntry {
  std::string hostName;
  std::string dosName;
};

// The DOS names of the entries of one directory, in host-name order. Bindings come first (the
// program file and its companions keep the program's name), then names that fit, then the
// aliases given before (`keptAliases`: host name to DOS name), then new aliases.
std::vector<DosNameEntry> MapDirectoryNames(
    std::vector<std::string> hostNames, const std::vector<NameBinding>& bindings = {},
    const std::map<std::string, std::string>& keptAliases = {});

// DOS wildcard matching of an 8.3 name against a pattern ("*.MOD", "A?C.*", "*"): the
// pattern is spread over the 8 + 3 character fields, '*' fills the rest of a field with '?',
// '?' also matches the blank padding.
bool MatchesDosPattern(std::string_view dosName, std::string_view pattern);

// A host time as DOS packs it (local time, years 1980 to 2107).
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DosStamp DosStampOf(std::time_t when);

}  // namespace pc
