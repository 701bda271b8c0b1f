/*
 * Turns the argument list into one KeysOptions, or ends the run on the way. The parser copies the
 * arguments into an argv of its own, lets getopt_long walk it, and then takes the single remaining
 * operand as the key file. The array name is worked out last, because its default depends on that
 * operand. Usage errors share one exit that adds the hint about --help. Parsing goes through
 * getopt's global variables, so two calls must not overlap.
 */
#include "keys/command_line.h"

#include <getopt.h>

#include "keys/status.h"

namespace korvel {

namespace {

// Ends the run with the usage error `what` and the line that points to
// --help.
[[noreturn]] void usage_fault(const std::string& what) {
  end_run(KeysStatus::usage,
          "korvel-keys: " + what +
              "\nTry 'korvel-keys --help' for more information.\n");
}

// The name of the long option that `arg` (after "--") gives, up to its '='.
std::string long_option_name(const std::string& arg) {
  // Without '=', find gives npos and substr keeps the whole text; "--rows=3" gives "--rows".
  return arg.substr(0, arg.find('='));
}

}  // namespace

std::string keys_usage_text() {
  return "Usage: korvel-keys [-o OUT] [--manifest=FILE] FILE.key\n"
         "Writes the array file of the keyframes or the sweep in FILE.key, "
         "for korvel.\n"
         "By default it goes to FILE.arr beside FILE.key.\n"
         "\n"
         "  -o, --output=OUT     write the array file to OUT ('-': standard "
         "output)\n"
         "      --manifest=FILE  also write FILE: the rows as a tab-separated "
         "table\n"
         "      --rows           print the number of rows and write nothing\n"
         "      --help           print this help and exit\n"
         "      --version        print the version and exit\n";
}

std::string default_array_name(const std::string& key_file) {
  const std::string extension = ".key";
  // The size test comes first because the unsigned subtraction would wrap for a shorter name.
  // "walk.key" keeps its first 8 - 4 = 4 characters and becomes "walk.arr"; the match is
  // case-sensitive, so "walk.KEY" becomes "walk.KEY.arr".
  if (key_file.size() >= extension.size() &&
      key_file.compare(key_file.size() - extension.size(), extension.size(),
                       extension) == 0) {
    return key_file.substr(0, key_file.size() - extension.size()) + ".arr";
  }
  return key_file + ".arr";
}

KeysOptions parse_keys_command_line(const std::vector<std::string>& args) {
  // Codes from 256 up cannot collide with the character codes that getopt returns, and let optopt
  // tell a long option from a short one below.
  enum { help = 256, version, rows, manifest };
  static const option long_options[] = {
      {"output", required_argument, nullptr, 'o'},
      {"manifest", required_argument, nullptr, manifest},
      {"rows", no_argument, nullptr, rows},
      {"help", no_argument, nullptr, help},
      {"version", no_argument, nullptr, version},
      {nullptr, 0, nullptr, 0}};
  std::vector<std::string> texts = {"korvel-keys"};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `texts`, which must not grow or change from here on.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());
  KeysOptions options;
  bool output_given = false;
  optind = 0;  // getopt starts afresh on every command line
  opterr = 0;
  // The leading ':' makes getopt return ':' for a missing argument, rather than '?' as for other
  // errors.
  for (int c; (c = getopt_long(argc, argv.data(), ":o:", long_options,
                               nullptr)) != -1;) {
    // The argument that holds the option, once getopt is past it.
    const std::string arg = argv[optind - 1];
    switch (c) {
      case 'o':
        options.output = optarg;
        output_given = true;
        break;
      case rows:
        options.rows_only = true;
        break;
      case manifest:
        // An empty name is refused because an empty `manifest` means that none was asked for.
        if (*optarg == '\0') usage_fault("option '--manifest' needs a name");
        options.manifest = optarg;
        break;
      case help:
        // Takes effect as soon as it is reached: a bad option before --help is still reported, one
        // after it is not.
        end_run(KeysStatus::ok, keys_usage_text());
      case version:
        end_run(KeysStatus::ok, "korvel-keys " KORVEL_VERSION "\n");
      case ':':  // only the last argument can lack its option's argument
        usage_fault("option '" +
                    (arg.rfind("--", 0) == 0 ? long_option_name(arg) : "-o") +
                    "' needs an argument");
      default:  // optopt: 0 for an unknown long option, its value otherwise
        if (optopt == 0) usage_fault("unknown option '" + arg + "'");
        // "--rows=3" arrives here with optopt 258, the value of `rows`.
        if (optopt >= help) {
          usage_fault("option '" + long_option_name(arg) +
                      "' takes no argument");
        }
        usage_fault(std::string("unknown option '-") +
                    static_cast<char>(optopt) + "'");
    }
  }
  // By default GNU getopt has moved the operands behind the options by now, so "walk.key --rows"
  // works too.
  if (optind == argc) usage_fault("no key file named");
  if (argc - optind > 1) {
    usage_fault("one key file at a time, not also '" +
                std::string(argv[optind + 1]) + "'");
  }
  options.key_file = argv[optind];
  if (!output_given) options.output = default_array_name(options.key_file);
  return options;
}

}  // namespace korvel
