// The main window's record of how the picture shown was made: the cluster the engine holds, each
// drawing of it, and each finishing step. Saved beside the picture and kept with every history version.
#include "Unit1.h"

#include "Image32.h"
#include "PictureReplay.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

void TFrmMain::noteNewCluster(std::int32_t colorMode, std::int32_t nbrEtoiles, std::int32_t diametre,
                              double etalement, TmodelOvix model)
{
    m_cluster.model = model == maGenerique ? recipes::Model::Generique : recipes::Model::Plummer;
    m_cluster.stars = nbrEtoiles;
    m_cluster.diameter = diametre;
    m_cluster.spread = etalement;
    m_cluster.colorScheme = colorMode;
    m_cluster.seed = shape3d->generationSeed();
    m_cluster.recolor.reset();
    // The sprites the stars were given: the list as the engine held it at the generation.
    const TSpriteSource& sprites = shape3d->generationSprites();
    m_cluster.spriteSet = render::spriteSetName(sprites.path);
    m_cluster.brightness.reset();
    if (sprites.brightness)
        m_cluster.brightness = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            *sprites.brightness, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    EditGraine->setText(recipes::seedText(m_cluster.seed));
}

void TFrmMain::noteClusterDrawn(recipes::DrawMode mode)
{
    // Field by field rather than a copy of m_cluster: an animation frame then allocates nothing.
    m_recipe.model = m_cluster.model;
    m_recipe.stars = m_cluster.stars;
    m_recipe.diameter = m_cluster.diameter;
    m_recipe.spread = m_cluster.spread;
    m_recipe.seed = m_cluster.seed;
    m_recipe.colorScheme = m_cluster.colorScheme;
    m_recipe.recolor = m_cluster.recolor;
    m_recipe.spriteSet = m_cluster.spriteSet;
    m_recipe.brightness = m_cluster.brightness;
    m_recipe.angles = shape3d->lastRotation();
    m_recipe.mode = mode;
    m_recipe.zoom = ScrollBarZoomPosition;
    const TBitmap32& picture = Image32bits->Bitmap;
    m_recipe.size = recipes::Size{picture.Width(), picture.Height()};
    // The centre is the picture's own except after a version of another size was brought back.
    const recipes::Point centre{centerX, centerY};
    if (centre == recipes::Point{picture.Width() / 2, picture.Height() / 2})
        m_recipe.center.reset();
    else
        m_recipe.center = centre;
    m_recipe.steps.clear();
}

void TFrmMain::applyRecordedStep(const recipes::Step& step)
{
    render::applyStep(*shape3d, step, Image32bits->Bitmap);
    m_recipe.steps.push_back(step);
}
