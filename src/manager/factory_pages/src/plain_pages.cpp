// The models whose own page layout is still to come: every parameter as a
// "P<n>" label and its field, channel by channel.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

// Each parameter takes two cells, label then field, hence twice as many columns as pairs: 4 pairs
// make 8 columns.
Node channelGrid(std::uint8_t channel, std::uint8_t params, int pairsPerRow)
{
    std::vector<Node> cells;
    for (std::uint8_t p = 0; p < params; ++p) {
        cells.push_back(label("P" + std::to_string(p), Colour::TextPrimary, {0, CentreV, 0}));
        cells.push_back(field(channel, p, {}));
    }
    return grid({0, pairsPerRow * 2, 4, 8}, {}, std::move(cells));
}

} // namespace

PageDescription plainPage(std::uint16_t hwType, std::string model, std::uint8_t channels, std::uint8_t params)
{
    // Every parameter is a placed, signed field with room for six characters.
    PageDescription d = page(hwType, std::move(model), channels, params, false, kind(56, Chars::Signed, 6));
    // A single channel has the full width and shows four pairs per row; several channels stand
    // side by side with two pairs each.
    if (channels == 1) {
        d.root.children.push_back(channelGrid(0, params, 4));
        return d;
    }
    std::vector<Node> columns;
    for (std::uint8_t c = 0; c < channels; ++c) {
        // Only the last column has a right border. With two channels the first gets Left and the
        // second Left and Right, so the gap between them is 10, not 20.
        const std::uint32_t sides = c + 1 == channels ? Expand | Left | Right : Expand | Left;
        columns.push_back(vbox({1, sides, 10}, {label("Channel " + std::to_string(c) + ":", Colour::TextPrimary,
                                                      {0, Bottom, 4}),
                                                channelGrid(c, params, 2)}));
    }
    d.root.children.push_back(hbox({0, Expand, 0}, std::move(columns)));
    return d;
}

} // namespace JOX::FactoryPages::dsl
