/*
 * Checks a tool's words against its flag table, then lets GOption do the parsing. The words before
 * the first "--" go through a check of missing and unwanted values, and the first problem ends the
 * reading before any GLib object exists. The flags then become GOption entries sharing one
 * callback, which records each hit in a structure reached through the group's user data. What
 * GOption leaves in its argument array becomes the leftover words, followed by "--" and its tail.
 */
#include "platform/commandline/CommandLineFlags.h"

#include <glib.h>

#include <algorithm>

namespace platform {
namespace {

// "--up-next" → "up-next", "-o" → "o": GOption's long name (it wants one for every flag).
std::string longNameOf(const CommandLineFlag& flag) {
  // The name needs a character other than '-': for dashes alone the search gives npos and `substr`
  // throws.
  return flag.name.substr(flag.name.find_first_not_of('-'));
}

struct Reading {
  const std::vector<CommandLineFlag>* flags;
  ReadCommandLine read;
};

// GOption hands every flag here, under the name it was given by ("--root", "-o", "--o").
gboolean takeFlag(const gchar* given, const gchar* value, gpointer data, GError** /*error*/) {
  auto& reading = *static_cast<Reading*>(data);
  const std::string name = given;
  for (const CommandLineFlag& flag : *reading.flags) {
    const bool asLong = name == "--" + longNameOf(flag);
    const bool asShort = flag.shortName != 0 && name == std::string("-") + flag.shortName;
    if (name == flag.name || asLong || asShort) {
      const std::string given = value != nullptr ? value : "";
      // Both records use the table's name, whichever spelling was given. "--title a --title b"
      // leaves "b" in `values` and both pairs in `inOrder`.
      reading.read.values[flag.name] = given;
      reading.read.inOrder.emplace_back(flag.name, given);
      return TRUE;
    }
  }
  return TRUE;
}

// The flag `word` names ("--root", "--root=/a", "-o"), or none.
const CommandLineFlag* named(const std::vector<CommandLineFlag>& flags, const std::string& word) {
  // Only a "--" word is cut at its first '=': "--root=/a" is looked up as "--root", while a word
  // with one dash must match whole.
  const std::string name = word.rfind("--", 0) == 0 ? word.substr(0, word.find('=')) : word;
  for (const CommandLineFlag& flag : flags) {
    if (name == flag.name || (flag.shortName != 0 && name == std::string("-") + flag.shortName)) {
      return &flag;
    }
  }
  return nullptr;
}

// What GOption would take other than the tools do, said in their words first.
std::optional<std::string> problemOf(const std::vector<CommandLineFlag>& flags,
                                     std::vector<std::string>::const_iterator begin,
                                     std::vector<std::string>::const_iterator end,
                                     CommandLineRules rules) {
  for (auto word = begin; word != end; ++word) {
    const CommandLineFlag* flag = named(flags, *word);
    if (flag == nullptr) continue;
    const bool inlineValue = word->find('=') != std::string::npos;
    if (!flag->takesValue) {
      if (inlineValue) return flag->name + " takes no value";
      continue;
    }
    if (inlineValue) continue;
    const auto value = word + 1;
    // `end` is the first "--", so "--title --" lacks its value under either rule.
    if (value == end || (rules.flagLikeValuesAreMissing && value->rfind("--", 0) == 0)) {
      return flag->name + " needs a value";
    }
    // Steps over the value so that it is not checked as a flag itself: in "--title --playing=1"
    // the second word is the title, not a switch given a value.
    word = value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReadCommandLine> readCommandLine(const std::vector<CommandLineFlag>& flags,
                                               const std::vector<std::string>& words,
                                               std::string& problem, CommandLineRules rules) {
  // GOption would drop "--"; the tools take none, so it and what follows are left over.
  const auto end = std::find(words.begin(), words.end(), "--");
  if (const auto found = problemOf(flags, words.begin(), end, rules)) {
    problem = *found;
    return std::nullopt;
  }

  Reading reading{&flags, {}};
  // The entries point into these strings, so the vector is filled before any `c_str()` is taken
  // and must outlive the parse.
  std::vector<std::string> longNames;
  longNames.reserve(flags.size());
  for (const CommandLineFlag& flag : flags) {
    longNames.push_back(longNameOf(flag));
  }
  std::vector<GOptionEntry> entries;
  entries.reserve(flags.size() + 1);
  const auto callback = reinterpret_cast<gpointer>(+takeFlag);
  for (std::size_t i = 0; i < flags.size(); ++i) {
    // Without a `shortName`, a one-dash name such as "-o" gives its last letter, 'o'; a "--" name
    // gets 0, which means no short form.
    const char shortName = flags[i].shortName != 0             ? flags[i].shortName
                           : flags[i].name.rfind("--", 0) != 0 ? flags[i].name.back()
                                                               : char(0);
    entries.push_back({longNames[i].c_str(), shortName,
                       // Values as given: GOption would otherwise convert them from the
                       // locale's encoding, and refuse a title the C locale cannot spell.
                       flags[i].takesValue ? G_OPTION_FLAG_FILENAME : G_OPTION_FLAG_NO_ARG,
                       G_OPTION_ARG_CALLBACK, callback, nullptr, nullptr});
  }
  // GOption finds the end of the array by this zeroed entry.
  entries.push_back({});

  GOptionContext* context = g_option_context_new(nullptr);
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_set_ignore_unknown_options(context, TRUE);
  GOptionGroup* group = g_option_group_new("flags", "", "", &reading, nullptr);
  g_option_group_add_entries(group, entries.data());
  // The context owns the group from here and frees it with itself.
  g_option_context_set_main_group(context, group);
  // GOption takes the first word for the program's name, so a placeholder fills it and the
  // leftovers are read from `strv + 1`.
  std::vector<gchar*> argv{g_strdup("tool")};
  for (auto word = words.begin(); word != end; ++word) argv.push_back(g_strdup(word->c_str()));
  argv.push_back(nullptr);
  // The parse removes words from the array and `g_strfreev` frees the rest, so it needs an array
  // from GLib's allocator, not the vector's buffer.
  gchar** strv = g_strdupv(argv.data());
  for (gchar* word : argv) g_free(word);
  GError* error = nullptr;
  const bool parsed = g_option_context_parse_strv(context, &strv, &error);
  if (parsed) {
    for (gchar** word = strv + 1; *word != nullptr; ++word) reading.read.rest.emplace_back(*word);
  } else {
    problem = error->message;
  }
  g_clear_error(&error);
  g_strfreev(strv);
  g_option_context_free(context);
  if (!parsed) return std::nullopt;
  reading.read.rest.insert(reading.read.rest.end(), end, words.end());
  return std::move(reading.read);
}

}  // namespace platform
