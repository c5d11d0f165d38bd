#include "cli/command_tree.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace skelvar::cli {

namespace {

// ---- bash ----

// A word in single quotes for the shell.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// How a value completes, as the script's helper reads it: "choices:A B",
// "folders", "files:" (any file), "files:@(peo|PEO)", "none"; "flag" for an
// option that takes no value.
std::string completionKind(const OptionDoc& o)
{
    if (!o.positional && o.valueType.empty())
        return "flag";
    if (!o.choices.empty()) {
        // Bash splits words at ':' and '=', so a value holding one would be
        // completed wrongly; its spelling without them is offered instead.
        std::vector<std::string> plain;
        for (const std::string& c : o.choices)
            if (c.find_first_of(":=") == std::string::npos)
                plain.push_back(c);
        return "choices:" + joined(plain);
    }
    if (o.completes == OptionDoc::Completes::Folders)
        return "folders";
    if (o.completes == OptionDoc::Completes::Nothing)
        return "none";
    if (o.extensions.empty())
        return "files:";
    std::string pattern;
    for (const std::string& ext : o.extensions) {
        const std::string bare = ext.size() > 1 && ext[0] == '.' ? ext.substr(1) : ext;
        std::string upper = bare;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        pattern += (pattern.empty() ? "" : "|") + bare + (upper != bare ? "|" + upper : "");
    }
    return "files:@(" + pattern + ")";
}

struct BashTables {
    std::ostringstream commands, options, values, arguments;
};

// The argument a command takes at place i: its last one, when that takes
// many words, at every place after it too.
const OptionDoc* argumentAt(const CommandDoc& c, std::size_t i)
{
    if (i < c.arguments.size())
        return &c.arguments[i];
    if (!c.arguments.empty() && c.arguments.back().repeats)
        return &c.arguments.back();
    return nullptr;
}

// One argument place that completes what either of two arguments would.
void completeAlsoAs(OptionDoc& a, const OptionDoc& f)
{
    if (a.extensions.empty() || f.extensions.empty() || a.completes != f.completes) {
        a.completes = a.completes == f.completes ? a.completes : OptionDoc::Completes::Files;
        a.extensions.clear();
    } else {
        for (const std::string& ext : f.extensions)
            if (std::find(a.extensions.begin(), a.extensions.end(), ext) == a.extensions.end())
                a.extensions.push_back(ext);
    }
}

// What a command with forms takes in any of them: every option, and at
// each argument's place the files of every form (a form whose last argument
// takes many words adds its files to every place after it as well).
CommandDoc withForms(const CommandDoc& c)
{
    CommandDoc all = c;
    for (const CommandDoc& form : c.forms)
        for (const OptionDoc& o : form.options)
            if (std::none_of(all.options.begin(), all.options.end(), [&](const OptionDoc& a) { return a.names == o.names; }))
                all.options.push_back(o);
    if (!c.arguments.empty() || c.forms.empty())
        return all;
    std::size_t places = 0;
    bool repeats = false;
    for (const CommandDoc& form : c.forms) {
        places = std::max(places, form.arguments.size());
        repeats = repeats || (!form.arguments.empty() && form.arguments.back().repeats);
    }
    for (std::size_t i = 0; i < places; ++i) {
        std::optional<OptionDoc> place;
        for (const CommandDoc& form : c.forms) {
            const OptionDoc* f = argumentAt(form, i);
            if (!f)
                continue;
            if (!place)
                place = *f;
            else
                completeAlsoAs(*place, *f);
        }
        place->repeats = repeats && i + 1 == places;
        all.arguments.push_back(std::move(*place));
    }
    return all;
}

void addTables(BashTables& t, const std::string& path, const std::vector<CommandDoc>& subs, const CommandDoc* doc)
{
    if (!subs.empty()) {
        std::vector<std::string> names;
        for (const CommandDoc& c : subs)
            names.push_back(c.name);
        t.commands << "        " << shellQuoted(path) << ") REPLY=" << shellQuoted(joined(names)) << " ;;\n";
    }
    if (doc) {
        std::vector<std::string> names;
        for (const OptionDoc& o : doc->options) {
            names.insert(names.end(), o.names.begin(), o.names.end());
            const std::string kind = completionKind(o);
            if (kind != "flag")
                for (const std::string& n : o.names)
                    t.values << "        " << shellQuoted(path + "|" + n) << ") REPLY=" << shellQuoted(kind) << " ;;\n";
        }
        t.options << "        " << shellQuoted(path) << ") REPLY=" << shellQuoted(joined(names)) << " ;;\n";
        for (std::size_t i = 0; i < doc->arguments.size(); ++i) {
            // An argument of many words takes every place from its own on.
            const std::string place = doc->arguments[i].repeats ? shellQuoted(path + "|") + "*"
                                                                : shellQuoted(path + "|" + std::to_string(i));
            t.arguments << "        " << place << ") REPLY=" << shellQuoted(completionKind(doc->arguments[i]))
                        << " ;;\n";
        }
    }
    for (const CommandDoc& c : subs) {
        const CommandDoc all = withForms(c);
        addTables(t, path.empty() ? c.name : path + " " + c.name, c.subcommands, &all);
    }
}

// The part of the script that is the same for every command tree: it walks
// the words before the cursor down the tree (skipping options and their
// values), then completes the word at the cursor from the tables.
const char* kBashDriver = R"BASH(
_skelvar_cli_complete_kind() { # KIND: fills COMPREPLY for the word being completed
    local kind=$1 extglob
    extglob=$(shopt -p extglob)
    shopt -s extglob
    case $kind in
        choices:*) mapfile -t COMPREPLY < <(compgen -W "${kind#choices:}" -- "$cur") ;;
        folders)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        files:)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        files:*)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X "!*.${kind#files:}" -- "$cur") ;;
    esac
    eval "$extglob"
}

_skelvar_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev path='' word REPLY
    local -i i argument=0
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            [[ $word == *=* ]] && continue
            REPLY=flag
            _skelvar_cli_value "$path" "$word"
            [[ $REPLY != flag ]] && i+=1
            continue
        fi
        REPLY=''
        _skelvar_cli_commands "$path"
        if ((argument == 0)) && [[ -n $REPLY && " $REPLY " == *" $word "* ]]; then
            path=${path:+$path }$word
            continue
        fi
        argument+=1
    done
    if ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        if [[ $prev == -* && $prev != *=* ]]; then
            REPLY=flag
            _skelvar_cli_value "$path" "$prev"
            if [[ $REPLY != flag ]]; then
                _skelvar_cli_complete_kind "$REPLY"
                return
            fi
        fi
    fi
    if [[ $cur == -* ]]; then
        REPLY=''
        _skelvar_cli_options "$path"
        mapfile -t COMPREPLY < <(compgen -W "$REPLY" -- "$cur")
        return
    fi
    REPLY=''
    _skelvar_cli_commands "$path"
    if ((argument == 0)) && [[ -n $REPLY ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$REPLY" -- "$cur")
        return
    fi
    REPLY=none
    _skelvar_cli_argument "$path" "$argument"
    _skelvar_cli_complete_kind "$REPLY"
}

complete -F _skelvar_cli skelvar-cli
)BASH";

// ---- roff ----

// Text for a roff line: backslashes doubled, a line that would start with a
// control character guarded.
std::string roffText(const std::string& text)
{
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// A description: paragraphs (blank lines) become .PP and single line breaks
// .br; an indented line (an entry of a list the help lays out) is a
// paragraph of its own, indented.
std::string roffParagraphs(const std::string& text)
{
    std::string out;
    std::stringstream in(text);
    std::string line;
    bool blank = false, first = true, listed = false;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos) {
            blank = true;
            continue;
        }
        const bool indented = start > 0;
        if (indented)
            out += ".IP\n";
        else if (!first)
            out += blank || listed ? ".PP\n" : ".br\n";
        out += roffText(line.substr(start)) + "\n";
        listed = indented;
        blank = false;
        first = false;
    }
    return out;
}

std::string synopsisOf(const std::string& path, const CommandDoc& c)
{
    std::string s = "skelvar-cli " + path;
    if (!c.subcommands.empty())
        s += " COMMAND";
    for (const OptionDoc& o : c.options) {
        if (o.names.empty() || o.names.back() == "--help")
            continue;
        std::string word = o.names.back() + (o.valueType.empty() ? "" : " " + o.valueType);
        s += " " + (o.required ? word : "[" + word + "]");
    }
    for (const OptionDoc& a : c.arguments) {
        const std::string word = a.names.front() + (a.repeats ? "..." : "");
        s += " " + (a.required ? word : "[" + word + "]");
    }
    return s;
}

void addManCommand(std::ostringstream& out, const std::string& path, const CommandDoc& c, const std::string& lead = "")
{
    out << ".SS \"" << roffText(synopsisOf(path, c)) << "\"\n";
    out << roffParagraphs(lead + (c.description.empty() ? c.summary : c.description));
    for (const OptionDoc& a : c.arguments)
        out << ".TP\n.I " << roffText(a.names.front()) << "\n" << roffParagraphs(a.description);
    for (const OptionDoc& o : c.options) {
        std::string names;
        for (const std::string& n : o.names)
            names += (names.empty() ? "" : ", ") + std::string("\\fB") + roffText(n) + "\\fR";
        out << ".TP\n" << names << (o.valueType.empty() ? "" : " \\fI" + roffText(o.valueType) + "\\fR") << "\n"
            << roffParagraphs(o.description);
    }
    for (const CommandDoc& sub : c.subcommands)
        addManCommand(out, path + " " + sub.name, sub);
    for (const CommandDoc& form : c.forms)
        addManCommand(out, path, form, form.summary + ": ");
}

} // namespace

std::string bashCompletion(const std::vector<CommandDoc>& commands)
{
    BashTables t;
    CommandDoc top;
    top.options.push_back(OptionDoc{{"-h", "--help"}, "", "", false, false, {}, OptionDoc::Completes::Nothing, {}});
    top.options.push_back(OptionDoc{{"--version"}, "", "", false, false, {}, OptionDoc::Completes::Nothing, {}});
    addTables(t, "", commands, &top);
    std::ostringstream out;
    out << "# bash completion for skelvar-cli, made by 'skelvar-cli completion bash' from the\n"
           "# parsers of its commands. Do not edit: make it again.\n\n"
           "_skelvar_cli_commands() { # PATH: the commands under it\n    case $1 in\n"
        << t.commands.str() << "    esac\n}\n\n"
        << "_skelvar_cli_options() { # PATH: its options\n    case $1 in\n"
        << t.options.str() << "    esac\n}\n\n"
        << "_skelvar_cli_value() { # PATH OPTION: how its value completes (flag: it takes none)\n    case \"$1|$2\" in\n"
        << t.values.str() << "    esac\n}\n\n"
        << "_skelvar_cli_argument() { # PATH INDEX: how that argument completes\n    case \"$1|$2\" in\n"
        << t.arguments.str() << "    esac\n}\n"
        << kBashDriver;
    return out.str();
}

std::string manPageCommands(const std::vector<CommandDoc>& commands)
{
    std::ostringstream out;
    out << "[COMMANDS]\n"
           "Every command takes \\fB\\-\\-help\\fR. The exit status is 0 on success, 1 on bad input (with a\n"
           "one\\-line message on standard error) and 2 on wrong usage.\n";
    for (const CommandDoc& c : commands)
        addManCommand(out, c.name, c);
    out << "[SEE ALSO]\n.BR skelvar (1),\n.BR skelvar\\-thumbnailer (1)\n";
    return out.str();
}

} // namespace skelvar::cli
