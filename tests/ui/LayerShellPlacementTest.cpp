// Where the layer-shell popover goes for a host's click: against the nearer edge, centred on
// the click, kept on the screen; the top right corner without a usable point.

#include "LayerShellPlacement.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

TEST(LayerAnchor, AgainstTheNearerEdgeCentredOnTheClickAndOnTheScreen) {
    const QRect screen(1280, 0, 1920, 1080); // the second of two screens
    const QSize size(300, 200);
    struct Case {
        const char* name;
        QPoint click;
        std::uint32_t edges;
        int margin;
    };
    const Case cases[] = {
        {"top bar, middle", {1280 + 900, 10}, LayerAnchor::top | LayerAnchor::left, 750},
        {"top bar, right end", {1280 + 1910, 10}, LayerAnchor::top | LayerAnchor::left, 1620},
        {"top bar, left end", {1280 + 60, 10}, LayerAnchor::top | LayerAnchor::left, 0},
        {"bottom bar", {1280 + 400, 1070}, LayerAnchor::bottom | LayerAnchor::left, 250},
        {"no point", {}, LayerAnchor::top | LayerAnchor::right, 0},
        {"off the screen", {100, 10}, LayerAnchor::top | LayerAnchor::right, 0},
        {"within the icon", {1280 + 12, 16}, LayerAnchor::top | LayerAnchor::right, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayerAnchor anchor = layerAnchor(screen, c.click, size);
        EXPECT_EQ(anchor.edges, c.edges);
        EXPECT_EQ(anchor.margin, c.margin);
    }
}

} // namespace
} // namespace larchwell
