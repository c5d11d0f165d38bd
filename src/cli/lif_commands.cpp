/*
 * Handles texture (.lif) files: the "info" handler for .lif files, and the "lif" command with its
 * export, repair and set-header subcommands. Info reads the file twice, first without and then
 * with pixels, and merges both results into one ordered JSON object that serves both the JSON and
 * the text output. Export checks its colour options when the arguments are parsed, reads the
 * texture, composes one view and encodes it as BMP or PNG before writing it atomically. Each
 * subcommand's work runs inside guarded, and only after CLI11 has parsed and validated the
 * arguments.
 */
#include <array>
#include <cctype>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#ifdef SKELVAR_WITH_QT
#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#endif

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cli/commands.h"
#include "lif/bmp_writer.h"
#include "lif/lif_compose.h"
#include "lif/lif_header_edit.h"
#include "lif/lif_reader.h"
#include "lif/lif_repair.h"

namespace skelvar::cli {

namespace {

// The magic as text: printable characters kept, the rest as \xNN, up to the
// first NUL.
std::string magicText(const std::array<char, 8>& magic)
{
    // Stops at the first NUL byte. Example: the bytes 'A', 'B', 0x07, 0 give the text "AB\x07".
    std::string text;
    for (char c : magic) {
        if (c == 0)
            break;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) {
            text += c;
        } else {
            char buf[8];
            // "\xNN" plus its terminating NUL fits in the 8-byte buffer.
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            text += buf;
        }
    }
    return text;
}

// Modes are indexes into an array of eight, so the view-mode constants must lie within 0..7.
// Example: modes 1, 3 and 7 enabled give "1 3 7".
std::string viewModesText(const std::array<bool, 8>& modes)
{
    std::string text;
    for (int mode = kLifFirstViewMode; mode <= kLifLastViewMode; ++mode)
        if (modes[mode])
            text += (text.empty() ? "" : " ") + std::to_string(mode);
    return text;
}

int printLifInfo(const std::string& path, bool json)
{
    LifImage image;
    // This first read passes false. Its result supplies the existence check, the damage flag, the
    // warning and the view modes used below.
    LifReadResult header = readLifFile(path, false, image);
    if (!header.exists)
        throw FormatError(path, 0, "a texture file (there is no file at this path)");
    // The pixels tell whether the file is an alpha image and how many pixels
    // it holds; a file whose blocks lie outside it still shows its header.
    std::string pixelError;
    // The pixel read works on a copy, so if it throws, image still holds the header from the first
    // read.
    LifImage withPixels = image;
    bool holdsPixels = false;
    try {
        // holdsPixels is the ok flag of the pixel read. Any read that returns without throwing
        // replaces image, even one that is not ok.
        holdsPixels = readLifFile(path, true, withPixels).ok;
        image = withPixels;
    } catch (const std::exception&) {
        pixelError = describeFailure(std::current_exception());
    }

    // ordered_json keeps insertion order, so the text output below prints the fields in exactly
    // this order.
    nlohmann::ordered_json j;
    j["file"] = path;
    j["magic"] = magicText(image.magic);
    j["version"] = image.version;
    j["flags"] = image.flags;
    j["width"] = image.width;
    j["height"] = image.height;
    j["paletteCrc"] = image.paletteCrc;
    j["imageCrc"] = image.imageCrc;
    j["dataOffset"] = image.dataOffset;
    j["paletteOffset"] = image.paletteOffset;
    j["team0Offset"] = image.team0Offset;
    j["team1Offset"] = image.team1Offset;
    j["hasPalette"] = image.hasPalette;
    j["hasAlpha"] = image.hasAlpha;
    j["hasTeam0"] = image.hasTeam0;
    j["hasTeam1"] = image.hasTeam1;
    j["rgbData"] = image.rgbData;
    j["pixelCount"] = image.pixelCount;
    j["holdsPixels"] = holdsPixels;
    j["damaged"] = header.damaged;
    j["warning"] = header.warning;
    // The view modes come from the first read's result.
    nlohmann::json modes = nlohmann::json::array();
    for (int mode = kLifFirstViewMode; mode <= kLifLastViewMode; ++mode)
        if (header.viewModeEnabled[mode])
            modes.push_back(mode);
    j["viewModes"] = modes;
    // The pixelError key is present only when the pixel read threw.
    if (!pixelError.empty())
        j["pixelError"] = pixelError;

    if (json) {
        printJson(j);
    } else {
        // The text form walks the same ordered object. Strings are printed without quotes;
        // numbers, booleans and other values are printed as their JSON dump.
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The view modes are printed as space-separated numbers rather than as a JSON array.
            if (it.key() == "viewModes") {
                std::cout << "viewModes: " << viewModesText(header.viewModeEnabled) << "\n";
            } else if (it.value().is_string()) {
                std::cout << it.key() << ": " << it.value().get<std::string>() << "\n";
            } else {
                std::cout << it.key() << ": " << it.value().dump() << "\n";
            }
        }
    }
    // A pixel failure still prints all the fields above, but the command then exits with
    // kExitBadInput.
    if (pixelError.empty())
        return kExitOk;
    // The header is shown above; the failure itself goes where every other
    // failed command's reason goes.
    std::cerr << pixelError << "\n";
    return kExitBadInput;
}

const InfoRegistration lifInfo{{".lif"}, printLifInfo};

// "R,G,B" with components 0 .. 255 (fractions allowed, as the preferences hold them).
std::string parseColour(const std::string& text, std::array<float, 3>& out)
{
    // Parses into a local array and assigns out only on success, so out is left unchanged on any
    // error.
    std::array<float, 3> colour{};
    std::stringstream in(text);
    std::string part;
    int n = 0;
    // Example: "255,128.5,0" gives {255, 128.5, 0}. "1,2" ends with n = 2 and fails, and an empty
    // text produces no parts and fails with n = 0.
    while (std::getline(in, part, ',')) {
        double value = 0;
        // The n >= 3 test comes first, so a fourth part such as "1,2,3,4" fails before colour is
        // indexed past its end.
        if (n >= 3 || !parseNumberText(part, value) || value < 0 || value > 255)
            return "expected R,G,B with three numbers from 0 to 255, found '" + text + "'";
        colour[static_cast<std::size_t>(n++)] = static_cast<float>(value);
    }
    if (n != 3)
        return "expected R,G,B with three numbers from 0 to 255, found '" + text + "'";
    out = colour;
    // An empty string means success, which is the convention CLI11 validators expect.
    return {};
}

// The validator parses only to check the text and discards the result; exportCommand parses the
// same text again.
CLI::Validator colourValidator()
{
    return CLI::Validator(
        [](std::string& text) {
            // Because bad text is rejected during parsing, the later parseColour calls in
            // exportCommand can ignore their return values.
            std::array<float, 3> ignored;
            return parseColour(text, ignored);
        },
        "R,G,B");
}

Bytes encodePicture(const RgbaImage& picture, const std::string& outPath)
{
    // The extension test ignores case. A name ending in .bmp is encoded as BMP; every other name
    // is encoded as PNG.
    if (endsWithNoCase(outPath, ".bmp"))
        return encodeBmp(picture);
#ifdef SKELVAR_WITH_QT
    // Every composed pixel is opaque: the picture is written without alpha.
    const QImage image = QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                                QImage::Format_RGBA8888)
                             .convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw SaveError("Cannot encode " + outPath + " as PNG");
    // Copies the encoded PNG bytes out of the QByteArray into Bytes.
    return Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                 reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
#else
    throw SaveError("PNG output needs the Qt build of skelvar-cli; write a .bmp file instead");
#endif
}

int exportCommand(const std::string& in, const std::string& out, int mode, const std::string& base,
                  const std::string& stripe, const std::string& background)
{
    LifComposeOptions options;
    // An empty option leaves the default from LifComposeOptions in place.
    if (!base.empty())
        parseColour(base, options.baseTeamColour);
    if (!stripe.empty())
        parseColour(stripe, options.stripeTeamColour);
    if (!background.empty()) {
        std::array<float, 3> bg{};
        parseColour(background, bg);
        // The background is rounded to bytes with roundToByte, while the team colours stay as
        // floats.
        for (int i = 0; i < 3; ++i)
            options.background[static_cast<std::size_t>(i)] = roundToByte(bg[static_cast<std::size_t>(i)]);
    }
    LifImage image;
    const LifReadResult result = readLifFile(in, true, image);
    if (!result.exists)
        throw FormatError(in, 0, "a texture file (there is no file at this path)");
    // The file exists, but the pixel read did not succeed.
    if (!result.ok)
        throw FormatError(in, 16, "a texture of at least one pixel");
    // A damaged texture is still exported; its warning goes to stderr.
    if (result.damaged)
        std::cerr << in << ": " << result.warning << "\n";
    const RgbaImage picture = composeLifLayers(image, mode, options);
    // The picture is encoded before writeFileAtomically is called, so an encoding failure writes
    // nothing.
    writeFileAtomically(out, encodePicture(picture, out));
    return kExitOk;
}

int repairCommand(const std::string& in)
{
    // A missing file is reported as a FormatError before repairLifFile is called.
    if (!fileExists(in))
        throw FormatError(in, 0, "a texture file (there is no file at this path)");
    const LifRepair repair = repairLifFile(in);
    // The message and the new path are printed on separate lines.
    std::cout << kFixLifDoneMessage << "\n" << repair.newPath << "\n";
    return kExitOk;
}

// This validator only checks that the text is a number; lifHeaderFieldValue converts it later.
CLI::Validator headerValueValidator()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0;
            if (!parseNumberText(text, value))
                return "expected a number, found '" + text + "'";
            return {};
        },
        "N");
}

int setHeaderCommand(const std::string& path, const std::string& flags, const std::string& paletteCrc,
                     const std::string& imageCrc)
{
    LifHeaderValues values;
    // Only the options that were given fill fields of values.
    if (!flags.empty())
        values.flags = lifHeaderFieldValue(flags, "Flags:");
    if (!paletteCrc.empty())
        values.paletteCrc = lifHeaderFieldValue(paletteCrc, "Palette CRC:");
    if (!imageCrc.empty())
        values.imageCrc = lifHeaderFieldValue(imageCrc, "ImageCRC:");
    if (!fileExists(path))
        throw FormatError(path, 0, "a texture file (there is no file at this path)");
    writeLifHeaderValues(path, values);
    return kExitOk;
}

int lifCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Layered texture (.lif) files: export a view as a picture, repair a damaged file, edit the "
                 "header values",
                 "skelvar-cli lif"};
    // Exactly one subcommand must be given, so when neither export nor repair was parsed,
    // set-header was.
    app.require_subcommand(1);

    std::string exportIn, exportOut, base, stripe, background;
    // Mode 1 is the default, and capture_default_str shows it in the help.
    int mode = 1;
    auto* exportApp = app.add_subcommand("export", "Write one view of a texture as a PNG or BMP picture");
    takesFiles(exportApp->add_option("IN", exportIn, "The texture file")->required(), {".lif"});
    takesFiles(exportApp->add_option("OUT", exportOut, "The picture to write (.png or .bmp)")->required(), {".png", ".bmp"});
    exportApp->add_option("--mode", mode,
                          "View: 1 base layer, 2 alpha layer, 3 team 0 layer, 4 team 1 layer, 5 base + team 0, "
                          "6 base + team 1, 7 all")
        ->check(CLI::Range(kLifFirstViewMode, kLifLastViewMode))
        ->capture_default_str();
    exportApp->add_option("--base", base, "Base team colour (default 0,128,255)")->check(colourValidator());
    exportApp->add_option("--stripe", stripe, "Stripe team colour (default 0,0,160)")->check(colourValidator());
    exportApp->add_option("--background", background,
                          "Colour of pixels without team colour in views 3 and 4 (default 0,0,0)")
        ->check(colourValidator());

    std::string repairIn;
    auto* repairApp = app.add_subcommand(
        "repair", "Write IN.new in the standard paletted layout; the old file is not changed");
    takesFiles(repairApp->add_option("IN", repairIn, "The damaged texture file")->required(), {".lif"});

    std::string headerPath, flags, paletteCrc, imageCrc;
    auto* headerApp = app.add_subcommand("set-header", "Overwrite the flags and the two stored checksums");
    takesFiles(headerApp->add_option("FILE", headerPath, "The texture file, changed in place")->required(), {".lif"});
    headerApp->add_option("--flags", flags, "Layer flags (2 palette, 8 alpha, 16 team 0, 32 team 1)")
        ->check(headerValueValidator());
    headerApp->add_option("--palette-crc", paletteCrc, "Palette checksum")->check(headerValueValidator());
    headerApp->add_option("--image-crc", imageCrc, "Image checksum")->check(headerValueValidator());

    int code = 0;
    if (!parseArgs(app, args, code))
        return code;

    if (exportApp->parsed()) {
        // The test ignores case and fails with the usage exit code before the texture is read.
        const bool known = endsWithNoCase(exportOut, ".png") || endsWithNoCase(exportOut, ".bmp");
        if (!known) {
            std::cerr << "skelvar-cli lif export: OUT must end in .png or .bmp: " << exportOut << "\n";
            return kExitUsage;
        }
        return guarded([&] { return exportCommand(exportIn, exportOut, mode, base, stripe, background); });
    }
    if (repairApp->parsed())
        return guarded([&] { return repairCommand(repairIn); });
    // Set-header needs at least one of its three options; this is checked after parsing and fails
    // with the usage exit code.
    if (flags.empty() && paletteCrc.empty() && imageCrc.empty()) {
        std::cerr << "skelvar-cli lif set-header: give at least one of --flags, --palette-crc, --image-crc\n";
        return kExitUsage;
    }
    return guarded([&] { return setHeaderCommand(headerPath, flags, paletteCrc, imageCrc); });
}

const Registration lifRegistration{"lif", "Export, repair and edit the header of a texture (.lif)", lifCommand};

} // namespace

} // namespace skelvar::cli
