#include "cli/commands.h"
#include "cli/folder_commands.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "base/byte_io.h"
#include "base/format_error.h"
#include "base/text.h"

namespace skelvar::cli {

namespace {

struct CommandEntry {
    std::string summary;
    CommandFn fn;
};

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
    out << "Usage: skelvar-cli COMMAND [ARGS...]\n\n"
           "The command-line companion of the Skelvar ship model editor.\n"
           "Run 'skelvar-cli COMMAND --help' for the options of a command.\n\nCommands:\n";
    for (const auto& [name, entry] : commands())
        out << "  " << name << std::string(name.size() < 14 ? 14 - name.size() : 1, ' ') << entry.summary << "\n";
}

int infoCommand(const std::vector<std::string>& args)
{
    std::string formats;
    for (const auto& entry : infoPrinters())
        formats += (formats.empty() ? "" : ", ") + entry.first;
    CLI::App app{"Prints what a ship file holds. The format follows the file's extension: " + formats,
                 "skelvar-cli info"};
    std::string path;
    bool json = false;
    app.add_option("FILE", path, "The file to describe")->required();
    app.add_flag("--json", json, "Print JSON with the format's field names");
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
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
    commands()[std::move(name)] = CommandEntry{std::move(summary), std::move(fn)};
}

InfoRegistration::InfoRegistration(std::vector<std::string> extensions, InfoFn fn)
{
    for (auto& ext : extensions)
        infoPrinters()[ext] = fn;
}

ConvertRegistration::ConvertRegistration(std::vector<std::string> extensions, ConvertFn fn)
{
    for (auto& ext : extensions)
        converters()[ext] = fn;
}

bool parseArgs(CLI::App& app, const std::vector<std::string>& args, int& exitCode)
{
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
    if (argc < 2) {
        printUsage(std::cerr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(std::cout);
        return kExitOk;
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::cerr << "skelvar-cli: unknown command '" << name << "'\n";
        printUsage(std::cerr);
        return kExitUsage;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return it->second.fn(args);
}

} // namespace skelvar::cli
