/*
 * Parses arguments against a fixed list of option specs, answers queries by name and lays out the
 * help. parse() sorts each argument into positionals, options or unknown names, and take() stores
 * an option's values under a pointer to its spec, so all names of one option share one entry.
 * Those pointers lead into options_, which must therefore keep its elements in place once parsing
 * has begun. Mistakes are collected rather than thrown, and errorText() words them afterwards.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>

namespace quorvel::probe {

namespace {

constexpr std::size_t kLineWidth = 79;

// "  names   description", the description wrapped at spaces within the
// line, continued under itself.
std::string wrapped(const std::string &names, std::size_t nameWidth,
                    const std::string &description) {
  // With a name column 20 wide, the description gets 79 - (2 + 20 + 1) = 56 columns.
  const std::string indent = "  ";
  const std::size_t room = kLineWidth - (indent.size() + nameWidth + 1);
  std::string text;
  bool first = true;
  const auto line = [&](std::size_t from, std::size_t count) {
    std::string name = first ? names : "";
    // Pads but never cuts: names wider than the column push their description to the right. Later
    // lines have an empty name and so get blanks only.
    name.resize(std::max(name.size(), nameWidth), ' ');
    text += indent + name + " " + description.substr(from, count) + "\n";
    first = false;
  };
  std::size_t lineStart = 0;
  std::size_t column = 0;
  constexpr std::size_t kNone = std::string::npos;
  std::size_t lastSpace = kNone;
  for (std::size_t i = 0; i < description.size(); ++i) {
    ++column;
    const char c = description[i];
    if (std::isspace(static_cast<unsigned char>(c))) lastSpace = i;
    std::optional<std::size_t> breakAt, nextStart;
    // A break at a space drops that space; a break inside a long word or at the end of the text
    // drops nothing, so the next line starts right at i + 1.
    if (column > room && lastSpace != kNone) {
      breakAt = lastSpace;
      nextStart = lastSpace + 1;
    } else if ((column > room - 1 && lastSpace == kNone) ||
               i == description.size() - 1) {
      breakAt = nextStart = i + 1;
    } else if (c == '\n') {
      breakAt = i;
      nextStart = i + 1;
    }
    if (!breakAt) continue;
    line(lineStart, *breakAt - lineStart);
    column = 0;
    lastSpace = kNone;
    lineStart = *nextStart;
    if (lineStart < description.size() &&
        std::isspace(static_cast<unsigned char>(description[lineStart])))
      ++lineStart;
    i = lineStart;  // as the help has always been laid out: the loop's ++i
                    // leaves the line's first character uncounted
  }
  // An empty description never enters the loop, yet its names still need a line.
  if (first) line(0, 0);
  return text;
}

// {"h", "help"} with the value name "x" gives "-h, --help <x>".
std::string namesOf(const OptionSpec &option) {
  std::string text;
  for (const std::string &name : option.names) {
    if (!text.empty()) text += ", ";
    text += (name.size() == 1 ? "-" : "--") + name;
  }
  if (!option.valueName.empty()) text += " <" + option.valueName + ">";
  return text;
}

}  // namespace

const OptionSpec *CommandLine::find(const std::string &name) const {
  for (const OptionSpec &option : options_)
    if (std::find(option.names.begin(), option.names.end(), name) !=
        option.names.end())
      return &option;
  return nullptr;
}

void CommandLine::take(const std::string &argument, std::size_t dashes,
                       const std::vector<std::string> &arguments,
                       std::size_t &next) {
  // Only the first equals sign splits, so a value may contain more of them. For "--max-extra=2" it
  // is at 11, and the name is the 9 characters from 2.
  const std::size_t equals = argument.find('=');
  const std::string name =
      argument.substr(dashes, equals == std::string::npos ? std::string::npos
                                                          : equals - dashes);
  const OptionSpec *option = find(name);
  // Whether an unknown option wants a value can't be told, so the next argument is left to be
  // parsed by itself.
  if (!option) {
    unknown_.push_back(name);
    return;
  }
  // Creates the entry even before a value is known; its presence is what isSet() tests.
  std::vector<std::string> &values = found_[option];
  if (option->valueName.empty()) {
    if (equals != std::string::npos)
      error_ = "Unexpected value after '" + argument.substr(0, equals) + "'.";
    // One empty string for each time the flag is given.
    values.emplace_back();
    return;
  }
  if (equals != std::string::npos) {
    values.push_back(argument.substr(equals + 1));
  } else if (next < arguments.size()) {
    // Taken as it stands, even if it begins with a dash, and skipped by parse() through the shared
    // index.
    values.push_back(arguments[next++]);
  } else {
    error_ = "Missing value after '" + argument + "'.";
  }
}

bool CommandLine::parse(const std::vector<std::string> &arguments) {
  bool onlyPositional = false;
  for (std::size_t next = 0; next < arguments.size();) {
    const std::string &argument = arguments[next++];
    // A lone "-" and an empty argument are too short to be options and count as positional.
    if (onlyPositional || argument.size() < 2 || argument[0] != '-') {
      positional_.push_back(argument);
    } else if (argument == "--") {
      onlyPositional = true;
    } else {
      take(argument, argument[1] == '-' ? 2 : 1, arguments, next);
    }
  }
  return error_.empty() && unknown_.empty();
}

std::string CommandLine::errorText() const {
  // An error about a value hides the unknown names.
  if (!error_.empty()) return error_;
  if (unknown_.size() == 1) return "Unknown option '" + unknown_[0] + "'.";
  if (unknown_.empty()) return {};
  std::string names;
  for (const std::string &name : unknown_)
    names += (names.empty() ? "" : ", ") + name;
  return "Unknown options: " + names + ".";
}

bool CommandLine::isSet(const std::string &name) const {
  const OptionSpec *option = find(name);
  return option && found_.count(option) > 0;
}

std::string CommandLine::value(const std::string &name) const {
  // An option not given and a flag both yield an empty string; isSet() tells them apart.
  const std::vector<std::string> all = values(name);
  return all.empty() ? std::string() : all.back();
}

std::vector<std::string> CommandLine::values(const std::string &name) const {
  const OptionSpec *option = find(name);
  const auto it = option ? found_.find(option) : found_.end();
  return it == found_.end() ? std::vector<std::string>{} : it->second;
}

std::string CommandLine::helpText(
    const std::string &program, const std::string &description,
    const std::string &argumentName,
    const std::string &argumentDescription) const {
  std::string text = "Usage: " + program + " [options] " + argumentName + "\n";
  text += description + "\n\nOptions:\n";
  std::size_t width = 0;
  for (const OptionSpec &option : options_)
    if (option.listed) width = std::max(width, namesOf(option).size());
  // One column more than the widest listed names, so at least two spaces stand before each
  // description.
  ++width;
  for (const OptionSpec &option : options_)
    if (option.listed)
      text += wrapped(namesOf(option), width, option.description);
  text += "\nArguments:\n";
  text += wrapped(argumentName, width, argumentDescription);
  return text;
}

}  // namespace quorvel::probe
