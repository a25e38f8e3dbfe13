// The probe's command line rules, which its users' scripts rely on: options
// anywhere, "--name value" or "--name=value", a single dash as good as two
// ("-json"), the last of a repeated option's values counting, "--" ending
// the options; and its help in two columns wrapped at 79.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::probe {

struct OptionSpec {
  std::vector<std::string> names;  // short ones first: {"h", "help"}
  std::string description;
  std::string valueName;  // empty for a flag
  bool listed = true;     // in the help text
};

class CommandLine {
 public:
  explicit CommandLine(std::vector<OptionSpec> options)
      : options_(std::move(options)) {}

  // `arguments` without the program's name. False with errorText().
  bool parse(const std::vector<std::string> &arguments);
  std::string errorText() const;

  // By any of the option's names.
  bool isSet(const std::string &name) const;
  std::string value(const std::string &name) const;  // the last given
  std::vector<std::string> values(const std::string &name) const;
  const std::vector<std::string> &positional() const { return positional_; }

  std::string helpText(const std::string &program,
                       const std::string &description,
                       const std::string &argumentName,
                       const std::string &argumentDescription) const;

 private:
  const OptionSpec *find(const std::string &name) const;
  // One option found in `argument` (its dashes stripped into `name`);
  // takes the next argument as its value where it needs one.
  void take(const std::string &argument, std::size_t dashes,
            const std::vector<std::string> &arguments, std::size_t &next);

  std::vector<OptionSpec> options_;
  std::map<const OptionSpec *, std::vector<std::string>> found_;
  std::vector<std::string> positional_;
  std::vector<std::string> unknown_;
  std::string error_;
};

}  // namespace quorvel::probe
