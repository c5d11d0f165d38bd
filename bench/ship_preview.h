#pragma once
// The preview of a whole ship as the workspace builds it after a load: every
// object's mesh, attached and placed, then the view light and the reset view.

#include <vector>

#include "base/event_log.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"

namespace skelvar::bench {

// textures[k], when given, is texture entry k; solid false draws wireframe.
inline void buildShipPreview(PreviewScene& preview, MouseDragState& drag, const ShipModel& model, EventLog& log,
                             const std::vector<TextureHandle>& textures = {}, bool solid = true)
{
    clearScene(preview);
    preview.rig.viewScale = 0;
    createPreviewMaterials(preview, model);
    for (std::size_t k = 0; k < textures.size(); ++k)
        if (textures[k])
            setPreviewTexture(preview, static_cast<int>(k), textures[k]);
    preview.objectItems.resize(model.objects.size());
    for (int i = 0; i < static_cast<int>(model.objects.size()); ++i)
        buildObjectItem(preview, model, i, log);
    for (int i = 0; i < static_cast<int>(model.objects.size()); ++i) {
        attachObjectItem(preview, model, i);
        refreshObjectFrame(preview, model, i);
    }
    setRenderStyle(preview, solid);
    addViewLight(preview);
    resetView(preview, drag, -1, -1, {});
}

} // namespace skelvar::bench
