// What ovix-render does with a checked command line.
#include "RenderJob.h"

#include "IniPresets.h"
#include "PictureDocument.h"
#include "PictureReplay.h"
#include "ProgramFiles.h"
#include "Progress.h"
#include "Random.h"
#include "StarList.h"

#include <QFileInfo>
#include <QImageWriter>

#include <memory>
#include <stdexcept>

namespace cli {

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

//! The file beside a picture that holds its recipe: the same name with .json.
QString recipeBeside(const QString& picture)
{
    const QString suffix = QFileInfo(picture).suffix();
    return picture.left(picture.size() - suffix.size()) + QStringLiteral("json");
}

//! The files of one picture or frame, opened together before it is made and put in place together
//! when all are written: a failure leaves none of them.
struct FrameFiles
{
    std::unique_ptr<files::AtomicFile> picture;
    std::unique_ptr<files::AtomicFile> recipe;
    std::unique_ptr<files::AtomicFile> stars;

    FrameFiles(const Request& request, std::int64_t frame)
    {
        const QString name = request.output.name(frame);
        picture = std::make_unique<files::AtomicFile>(name);
        if (!request.noRecipe && request.recipeOut != QLatin1String("-"))
            recipe = std::make_unique<files::AtomicFile>(request.recipeOut.isEmpty() ? recipeBeside(name)
                                                                                      : request.recipeOut);
        if (request.starList)
            stars = std::make_unique<files::AtomicFile>(request.starList->name(frame));
    }

    void commit()
    {
        for (files::AtomicFile* f : {picture.get(), recipe.get(), stars.get()})
            if (f != nullptr)
                f->commit();
    }
};

//! The recipe a command line without one starts from: the window's fallback values of a preset,
//! a picture of 1920 x 1080.
recipes::PictureRecipe defaultRecipe()
{
    recipes::PictureRecipe r;
    const auto fallback = [](std::size_t i) { return QByteArray(presets::kPresetKeys[i].fallback).toInt(); };
    r.stars = fallback(0);
    r.diameter = fallback(1);
    r.zoom = fallback(2) / 1000.0;
    r.spread = fallback(3) / 100.0;
    r.size = {1920, 1080};
    return r;
}

//! The picture format's writer must be there before anything is made.
void checkWriter(PictureFormat format)
{
    if (format == PictureFormat::Bmp)
        return;
    const QByteArray name = format == PictureFormat::Png ? "png" : format == PictureFormat::Jpeg ? "jpeg" : "tiff";
    if (!QImageWriter::supportedImageFormats().contains(name))
        fail(QStringLiteral("This machine's Qt cannot write %1 files%2")
                 .arg(QString::fromLatin1(name).toUpper(),
                      format == PictureFormat::Tiff ? QStringLiteral(" (install qt6-image-formats-plugins)") : QString()));
}

} // namespace

QString presetFilePath(const Request& request, recipes::Model model, const folders::ProgramFolders& folders)
{
    if (!request.presetFile.isEmpty())
        return request.presetFile;
    return folders.presetFileToRead(model == recipes::Model::Generique ? programfiles::kPresetGenerique
                                                                       : programfiles::kPresetPlummer);
}

QStringList setFolders(const Request& request, const folders::ProgramFolders& folders)
{
    return request.setsFolders + folders.setLookupFolders();
}

recipes::PictureRecipe requestedRecipe(const Request& request, const folders::ProgramFolders& folders)
{
    recipes::PictureRecipe r = request.recipeFile.isEmpty() ? defaultRecipe() : recipes::readRecipeFile(request.recipeFile);
    if (request.recipeFile.isEmpty())
        r.seed = rng::freshSeed();
    if (request.model)
        r.model = *request.model;
    if (!request.presetName.isEmpty()) {
        const QString path = presetFilePath(request, r.model, folders);
        if (!QFileInfo(path).isFile())
            fail(QStringLiteral("Cannot read preset file \"%1\": no such file").arg(path));
        const presets::PresetFile file(path.toStdString());
        const std::string name = request.presetName.toStdString();
        if (!file.hasSection(name)) {
            QStringList names;
            for (const std::string& raw : presets::readSectionNames(path.toStdString()))
                names << QLatin1Char('"') + presets::displayName(raw) + QLatin1Char('"');
            fail(QStringLiteral("No preset \"%1\" in \"%2\"; it holds %3")
                     .arg(request.presetName, path,
                          names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
        }
        std::array<int, 4> positions{};
        try {
            positions = presets::presetPositions(file, name);
        } catch (const std::runtime_error& e) {
            fail(QStringLiteral("Preset \"%1\" in \"%2\": %3").arg(request.presetName, path, QString::fromUtf8(e.what())));
        }
        // The window's bars hold these positions: the zoom in thousandths, the spread in hundredths.
        r.stars = positions[0];
        r.diameter = positions[1];
        r.zoom = positions[2] / 1000.0;
        r.spread = positions[3] / 100.0;
    }
    for (const auto& change : request.changes)
        change(r);
    return r;
}

void listPresets(const Request& request, const folders::ProgramFolders& folders, std::FILE* out)
{
    const recipes::Model model = request.model ? *request.model
                                 : request.recipeFile.isEmpty() ? recipes::Model::Plummer
                                                                : recipes::readRecipeFile(request.recipeFile).model;
    const QString path = presetFilePath(request, model, folders);
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("Cannot read preset file \"%1\": no such file").arg(path));
    for (const std::string& raw : presets::readSectionNames(path.toStdString()))
        std::fprintf(out, "%s\n", presets::displayName(raw).toUtf8().constData());
}

void render(const Request& request, const folders::ProgramFolders& folders, std::FILE* out)
{
    const recipes::PictureRecipe recipe = requestedRecipe(request, folders);
    const QStringList sets = setFolders(request, folders);
    checkWriter(request.format);
    // Every set the recipe names is found before anything is made or written.
    (void)render::findSpriteSet(recipe.spriteSet, sets);
    for (const recipes::Step& step : recipe.steps)
        if (const auto* stars = std::get_if<recipes::ForegroundStars>(&step))
            (void)render::findSpriteSet(stars->set, sets);

    const std::int64_t frames = request.lastFrame - request.firstFrame + 1;
    progress::ProgressBar bar(!request.quiet, frames + 1);
    // The first picture's files are opened first, so that an output that cannot be written is told
    // before the cluster is made.
    auto files = std::make_unique<FrameFiles>(request, request.firstFrame);
    bar.show(0, QStringLiteral("making %1 stars").arg(recipe.stars));
    render::PictureDocument document(sets); // no view: the engine's working picture is the picture
    document.holdCluster(recipe);
    const output::PictureOptions options{request.pngCompression, request.jpegQuality};

    for (std::int64_t frame = request.firstFrame; frame <= request.lastFrame; ++frame) {
        const std::int64_t done = frame - request.firstFrame + 1;
        bar.show(done, frames > 1 ? QStringLiteral("frame %1").arg(frame) : QStringLiteral("drawing"));
        if (!files)
            files = std::make_unique<FrameFiles>(request, frame);
        recipes::PictureRecipe framed = recipe;
        framed.angles = frameAngles(recipe.angles, request.turn, frame);
        document.replay(framed, request.threads);
        if (files->stars)
            starlist::writeStarList(*files->stars, *document.engine(), framed);

        const QByteArray json = recipes::toJson(framed);
        output::writePicture(*files->picture, document.engine()->bmpWorking, request.format, json, options);
        if (files->recipe)
            files->recipe->write(json);
        files->commit();
        files.reset();
        if (!request.noRecipe && request.recipeOut == QLatin1String("-")) {
            std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), out);
            std::fflush(out);
        }
    }
    bar.show(frames + 1, QStringLiteral("done"));
}

} // namespace cli
