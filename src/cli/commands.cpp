/*
 * Holds skelvar-cli's command table and its dispatch. Registration objects in other files fill
 * three maps at static initialisation: top-level commands by name, and info printers and
 * converters by extension. run picks the command named by argv[1] and hands it the remaining
 * words. Every command builds a CLI11 parser and calls parseArgs, which either parses or, while
 * describeCommands has set describing, records the parser into a CommandDoc and stops the command.
 * takesFiles and takesFolder attach no-op checks whose names carry file types into that record,
 * while guarded and printJson give every command the same error and JSON output.
 */
#include "cli/commands.h"
#include "cli/folder_commands.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

#include "base/byte_io.h"
#include "base/format_error.h"
#include "base/text.h"
#include "cli/command_tree.h"
#include "skelvar_version.h"

namespace skelvar::cli {

namespace {

struct CommandEntry {
    std::string summary;
    CommandFn fn;
};

// A function-local static, so a Registration in any other file finds the map already built,
// whatever order static objects are initialised in.
std::map<std::string, CommandEntry>& commands()
{
    static std::map<std::string, CommandEntry> table;
    return table;
}

std::map<std::string, InfoFn>& infoPrinters()
{
    static std::map<std::string, InfoFn> table;
    return table;
}

std::map<std::string, ConvertFn>& converters()
{
    static std::map<std::string, ConvertFn> table;
    return table;
}

// Returns the text from the last dot, lower-cased, when that dot lies in the last path component.
// "Ships/A.PEO" gives ".peo", while "v1.2/ship" and "ship" give an empty string.
std::string extensionOf(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return std::string();
    return toLowerAscii(path.substr(dot));
}

void printUsage(std::ostream& out)
{
    out << "Usage: skelvar-cli COMMAND [ARGS...]\n"
           "  or:  skelvar-cli --help | --version\n\n"
           "The command-line companion of the Skelvar ship model editor.\n"
           "Run 'skelvar-cli COMMAND --help' for the options of a command.\n\n"
           "Options:\n"
           "  -h, --help     Print this help and exit\n"
           "      --version  Print the version and exit\n\n"
           "Commands:\n";
    // Summaries start 14 columns past the indent; a name of 14 or more characters is followed by a
    // single space.
    for (const auto& [name, entry] : commands())
        out << "  " << name << std::string(name.size() < 14 ? 14 - name.size() : 1, ' ') << entry.summary << "\n";
}

// Set while describeCommands runs a command: parseArgs records the parser
// here instead of parsing.
CommandDoc* describing = nullptr;

// The name a file-type mark gives its check, and the one of a folder.
constexpr const char* kFilesMark = "takes files:";
constexpr const char* kFolderMark = "takes a folder";

// The mark is carried only in the check's name, where optionDoc reads it back.
CLI::Validator markOnly(const std::string& name)
{
    // No description, so the help does not show it; it lets every value through.
    return CLI::Validator([](std::string&) { return std::string(); }, "", name);
}

// The values of an IsMember check: its description is "{A,B,C}".
std::vector<std::string> choicesOf(const std::string& description)
{
    std::vector<std::string> values;
    // Anything not wrapped in braces yields no values, so other checks add no choices; "{FS,FSR}"
    // gives FS and FSR.
    if (description.size() < 2 || description.front() != '{' || description.back() != '}')
        return values;
    std::stringstream in(description.substr(1, description.size() - 2));
    std::string value;
    while (std::getline(in, value, ','))
        values.push_back(value);
    return values;
}

// Turns one CLI11 option into its OptionDoc. A positional keeps its single name, completes as any
// file until a mark says otherwise, and repeats when it takes more than one word. Short and long
// names are prefixed with - and --.
OptionDoc optionDoc(CLI::Option& option)
{
    OptionDoc doc;
    doc.positional = option.get_positional();
    doc.required = option.get_required();
    doc.description = option.get_description();
    doc.repeats = doc.positional && option.get_items_expected_max() > 1;
    if (doc.positional) {
        doc.names.push_back(option.get_name());
        doc.completes = OptionDoc::Completes::Files;
    }
    for (const std::string& name : option.get_snames())
        doc.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames())
        doc.names.push_back("--" + name);
    // A flag expects no value (its type size is not 0 in this CLI11).
    if (option.get_items_expected_max() != 0) {
        doc.valueType = option.get_type_name();
        if (doc.valueType.empty())
            doc.valueType = "VALUE";
    }
    // get_validator(i) throws OptionNotFound once i passes the last check, and that exception is
    // what ends this loop.
    for (int i = 0;; ++i) {
        CLI::Validator* check = nullptr;
        try {
            check = option.get_validator(i);
        } catch (const CLI::OptionNotFound&) {
            break;
        }
        const std::string& name = check->get_name();
        // A prefix test. The name "takes files: .peo .geo" gives the extensions .peo and .geo, and
        // "takes files:" alone gives none, meaning any file.
        if (name.rfind(kFilesMark, 0) == 0) {
            doc.completes = OptionDoc::Completes::Files;
            std::stringstream in(name.substr(std::string(kFilesMark).size()));
            std::string ext;
            while (in >> ext)
                doc.extensions.push_back(ext);
        } else if (name == kFolderMark) {
            doc.completes = OptionDoc::Completes::Folders;
        } else if (auto values = choicesOf(check->get_description()); !values.empty()) {
            doc.choices = std::move(values);
        }
    }
    return doc;
}

// Splits the parser's options into arguments and options in their declared order, then records
// every subcommand recursively (the filter keeps all). Each subcommand's description doubles as
// its summary line.
void describeParser(CLI::App& app, CommandDoc& doc)
{
    doc.description = app.get_description();
    for (CLI::Option* option : app.get_options()) {
        OptionDoc o = optionDoc(*option);
        (o.positional ? doc.arguments : doc.options).push_back(std::move(o));
    }
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        CommandDoc subDoc;
        subDoc.name = sub->get_name();
        subDoc.summary = sub->get_description();
        describeParser(*sub, subDoc);
        doc.subcommands.push_back(std::move(subDoc));
    }
}

// Runs a command's function in describing mode, its output swallowed: a
// command that prints before it parses must not reach the man page.
CommandDoc describeWith(const CommandFn& fn)
{
    CommandDoc doc;
    std::ostringstream swallowed;
    auto* out = std::cout.rdbuf(swallowed.rdbuf());
    auto* err = std::cerr.rdbuf(swallowed.rdbuf());
    describing = &doc;
    // fn runs with no arguments, so its parseArgs records into doc and returns false. Anything it
    // throws is ignored, so doc keeps what was recorded, and the streams and describing are always
    // restored.
    try {
        fn({});
    } catch (...) {
    }
    describing = nullptr;
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    return doc;
}

// "convert" hands its arguments to the converter of the input's type, or to
// the folder conversion: each converter is a form of it, whose input takes
// that converter's types, and the folder conversion is one more.
void addConverters(CommandDoc& convert)
{
    // Converters whose recorded descriptions match become one form holding all their extensions.
    // Two extensions registered with the same function give one form such as "For .geo, .peo
    // files", in the map's sorted order.
    std::vector<std::pair<CommandDoc, std::vector<std::string>>> kinds; // one per converter
    for (const auto& [ext, fn] : converters()) {
        CommandDoc doc = describeWith(fn);
        auto same = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const auto& k) { return k.first.description == doc.description; });
        if (same == kinds.end())
            kinds.push_back({std::move(doc), {ext}});
        else
            same->second.push_back(ext);
    }
    for (auto& [doc, exts] : kinds) {
        std::string types;
        for (const std::string& ext : exts)
            types += (types.empty() ? "" : ", ") + ext;
        doc.name = convert.name;
        doc.summary = "For " + types + " files";
        if (!doc.arguments.empty()) {
            // The form's input argument completes only the group's extensions.
            doc.arguments.front().completes = OptionDoc::Completes::Files;
            doc.arguments.front().extensions = exts;
        }
        convert.forms.push_back(std::move(doc));
    }
    // With --out or --in-place it converts every file of those types under
    // its paths, which are those files or folders.
    CommandDoc folders = describeWith(runFolderConvert);
    folders.name = convert.name;
    folders.summary = "For files and folders, with --out or --in-place";
    if (!folders.arguments.empty()) {
        folders.arguments.front().completes = OptionDoc::Completes::Files;
        // The folder form's first path takes every converter's type.
        for (const auto& [ext, fn] : converters())
            folders.arguments.front().extensions.push_back(ext);
    }
    convert.forms.push_back(std::move(folders));
}

int infoCommand(const std::vector<std::string>& args)
{
    std::string formats;
    for (const auto& entry : infoPrinters())
        formats += (formats.empty() ? "" : ", ") + entry.first;
    // The format list and the file types of FILE come from the registered printers, so a new
    // printer appears here without an edit.
    CLI::App app{"Prints what a ship file holds. The format follows the file's extension: " + formats,
                 "skelvar-cli info"};
    std::string path;
    bool json = false;
    std::vector<std::string> types;
    for (const auto& entry : infoPrinters())
        types.push_back(entry.first);
    takesFiles(app.add_option("FILE", path, "The file to describe")->required(), types);
    app.add_flag("--json", json, "Print JSON with the format's field names");
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    // The printer is chosen only after parsing; an unregistered extension is a usage error, not
    // bad input.
    const std::string ext = extensionOf(path);
    auto it = infoPrinters().find(ext);
    if (it == infoPrinters().end()) {
        std::cerr << "skelvar-cli info: unknown file type '" << ext << "' of " << path << "\n";
        return kExitUsage;
    }
    return guarded([&] {
        // A missing file or a folder is named with the system's reason before
        // any printer looks at it.
        checkReadableFile(path);
        return it->second(path, json);
    });
}

int convertCommand(const std::vector<std::string>& args)
{
    if (isFolderConvert(args))
        return runFolderConvert(args);
    // The input is the first argument that names a file with an extension
    // (option values such as "30" or "FS" have none); the converter of its
    // type parses the whole argument list with its own options.
    for (const auto& arg : args) {
        // Option words, empty words and numbers are passed over; a number such as "1.5" would
        // otherwise give ".5". The first remaining word with an extension decides, and an
        // unregistered extension ends the search as a usage error. For "--variant FS ship.mad
        // out.mad" the choice is ship.mad.
        if (arg.empty() || arg[0] == '-' || isNumberText(arg))
            continue;
        const std::string ext = extensionOf(arg);
        if (ext.empty())
            continue;
        auto it = converters().find(ext);
        if (it != converters().end())
            return it->second(args);
        std::cerr << "skelvar-cli convert: unknown file type '" << ext << "' of " << arg << "\n";
        return kExitUsage;
    }
    std::string formats;
    for (const auto& entry : converters())
        formats += (formats.empty() ? "" : ", ") + entry.first;
    // When no input is found, help goes to standard output with success; otherwise the same text
    // goes to standard error as a usage error.
    const bool help = std::find(args.begin(), args.end(), "--help") != args.end() ||
                      std::find(args.begin(), args.end(), "-h") != args.end();
    auto& out = help ? std::cout : std::cerr;
    out << "Usage: skelvar-cli convert IN OUT [OPTIONS]\n"
           "       skelvar-cli convert PATH... --variant FS|FSR (--out DIR [--force] | --in-place) [OPTIONS]\n\n"
           "Rewrites a ship file, for example in the other game's variant. The options follow the\n"
           "input file's type (" << formats << "); run 'skelvar-cli convert IN OUT --help' to see them.\n"
           "With --out or --in-place every ship file under the given files and folders is converted;\n"
           "run 'skelvar-cli convert --out DIR --help' to see the options.\n";
    return help ? kExitOk : kExitUsage;
}

const Registration convertRegistration{"convert", "Rewrite a ship file or a folder of them in the other variant",
                                       convertCommand};

const Registration infoRegistration{"info", "Describe a ship file (geometry, extensions, animations, textures, ...)",
                                    infoCommand};

} // namespace

Registration::Registration(std::string name, std::string summary, CommandFn fn)
{
    // A second registration under the same name replaces the first.
    commands()[std::move(name)] = CommandEntry{std::move(summary), std::move(fn)};
}

InfoRegistration::InfoRegistration(std::vector<std::string> extensions, InfoFn fn)
{
    // Every extension gets its own copy of fn; an extension registered twice keeps the later one.
    for (auto& ext : extensions)
        infoPrinters()[ext] = fn;
}

ConvertRegistration::ConvertRegistration(std::vector<std::string> extensions, ConvertFn fn)
{
    for (auto& ext : extensions)
        converters()[ext] = fn;
}

// Builds the mark "takes files:" followed by a space and each extension, which optionDoc splits
// back on whitespace.
CLI::Option* takesFiles(CLI::Option* option, const std::vector<std::string>& extensions)
{
    std::string name = kFilesMark;
    for (const std::string& ext : extensions)
        name += " " + ext;
    return option->check(markOnly(name));
}

CLI::Option* takesFolder(CLI::Option* option) { return option->check(markOnly(kFolderMark)); }

// Commands come in name order. Only "convert" gets forms: one per group of converters, plus the
// folder conversion.
std::vector<CommandDoc> describeCommands()
{
    std::vector<CommandDoc> docs;
    for (const auto& [name, entry] : commands()) {
        CommandDoc doc = describeWith(entry.fn);
        doc.name = name;
        doc.summary = entry.summary;
        if (name == "convert")
            addConverters(doc);
        docs.push_back(std::move(doc));
    }
    return docs;
}

bool describingCommands() { return describing != nullptr; }

bool parseArgs(CLI::App& app, const std::vector<std::string>& args, int& exitCode)
{
    // In describing mode nothing is parsed: the parser is recorded and the command is told to stop
    // with success.
    if (describing) {
        describeParser(app, *describing);
        exitCode = kExitOk;
        return false;
    }
    // CLI11's vector overload of parse consumes words from the back, so the list is handed over
    // reversed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        exitCode = kExitOk;
        return false;
    } catch (const CLI::ParseError& e) {
        std::cerr << app.get_name() << ": " << e.what() << "\n";
        exitCode = kExitUsage;
        return false;
    }
    return true;
}

// Only std::exception is caught; its message comes from describeFailure and the result is the
// bad-input status.
int guarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception&) {
        std::cerr << describeFailure(std::current_exception()) << "\n";
    }
    return kExitBadInput;
}

namespace {

// Rebuilds the value with every string and every object key converted from Latin-1 to UTF-8,
// leaving numbers, booleans and null as they are. An ordered_json keeps its key order because keys
// are inserted in iteration order.
template <typename Json>
Json withUtf8Texts(const Json& value)
{
    if (value.is_string())
        return latin1AsUtf8(value.template get_ref<const std::string&>());
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value)
            out.push_back(withUtf8Texts(element));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[latin1AsUtf8(it.key())] = withUtf8Texts(it.value());
        return out;
    }
    return value;
}

} // namespace

void printJson(const nlohmann::json& value) { std::cout << withUtf8Texts(value).dump(2) << "\n"; }
void printJson(const nlohmann::ordered_json& value) { std::cout << withUtf8Texts(value).dump(2) << "\n"; }

int run(int argc, char** argv)
{
    // With no command word, usage goes to standard error with the usage status.
    if (argc < 2) {
        printUsage(std::cerr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(std::cout);
        return kExitOk;
    }
    if (name == "--version") {
        std::cout << "skelvar-cli " << SKELVAR_VERSION << "\n";
        return kExitOk;
    }
    // Not listed: the build makes the man page's command sections with it.
    if (name == "--help-man") {
        // --help-man is checked before the table lookup, so it is never taken for an unknown
        // command.
        std::cout << manPageCommands(describeCommands());
        return kExitOk;
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::cerr << "skelvar-cli: unknown command '" << name << "'\n";
        printUsage(std::cerr);
        return kExitUsage;
    }
    // The words after the command name are passed on unchanged; the command's own parser reads
    // them.
    std::vector<std::string> args(argv + 2, argv + argc);
    return it->second.fn(args);
}

} // namespace skelvar::cli
