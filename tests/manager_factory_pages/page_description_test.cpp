// The page descriptions checked without a toolkit: a slip in a table (a field
// placed twice or not at all, an index past the shape, a grid that cannot
// hold its cells, a check box in no row, a help text cut short) shows here
// rather than as a wrong page at run time.
#include <manager_factory_pages/page_description.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace JOX::FactoryPages;

/// Every node of a tree, depth first, in creation order.
void walk(const Node& node, const std::function<void(const Node&)>& visit)
{
    visit(node);
    for (const Node& child : node.children)
        walk(child, visit);
}

using Key = std::pair<int, int>; // channel, parameter

/// How often each (channel, parameter) is placed, meter blocks included.
std::map<Key, int> placements(const PageDescription& d)
{
    // A key that is absent was not placed; the first increment creates its entry from zero. A
    // meter row marked as placed adds two entries, one for its analog and one for its plug-in
    // parameter, and a row that is not placed adds none.
    std::map<Key, int> placed;
    walk(d.root, [&](const Node& n) {
        if (n.kind == NodeKind::Field)
            ++placed[{n.channel, n.param}];
        if (n.kind == NodeKind::Meter && n.meter)
            for (const MeterRow& row : n.meter->rows)
                if (row.placed) {
                    ++placed[{row.channel, row.analog}];
                    ++placed[{row.channel, row.plugin}];
                }
    });
    return placed;
}

// Throws for a type without a page instead of returning null, so a wrong number in a test table
// ends that test with a readable message rather than a null dereference.
const PageDescription& pageOf(std::uint16_t hwType)
{
    const PageDescription* d = pageFor(hwType);
    if (d == nullptr)
        throw std::runtime_error("no page for type " + std::to_string(hwType));
    return *d;
}

TEST(FactoryPageDescriptions, EveryModelHasOnePageOfItsEditorsShape)
{
    struct Shape {
        std::uint16_t hwType;
        int channels;
        int params;
        bool wide;
    };
    // One row for each model: type, channels, parameters and the wide flag. The count comparison
    // below fails when a page is added without a row here, and the set of seen types fails when
    // two pages claim the same type.
    const Shape shapes[] = {{2, 2, 30, false},   {3, 1, 58, false},  {5, 1, 5, false},   {8, 1, 2, false},
                            {9, 2, 10, false},   {11, 16, 2, true},  {12, 2, 12, false}, {13, 1, 24, false},
                            {15, 1, 38, false},  {16, 2, 24, false}, {17, 2, 128, false}, {18, 1, 7, false},
                            {19, 2, 30, false},  {20, 16, 33, true}, {24, 1, 2, false}};
    ASSERT_EQ(allPages().size(), std::size(shapes));
    std::set<std::uint16_t> seen;
    for (const PageDescription* d : allPages())
        EXPECT_TRUE(seen.insert(d->hwType).second) << "type " << d->hwType << " twice";
    for (const Shape& s : shapes) {
        SCOPED_TRACE("type " + std::to_string(s.hwType));
        const PageDescription& d = pageOf(s.hwType);
        EXPECT_EQ(d.channels, s.channels);
        EXPECT_EQ(d.params, s.params);
        EXPECT_EQ(d.wide, s.wide);
        // The fields are held for every channel and parameter pair, including those the page does
        // not show. Type 20 needs 16 * 33 = 528 of them and type 17 needs 2 * 128 = 256.
        EXPECT_EQ(d.fields.size(), std::size_t(s.channels) * s.params);
    }
    // Type 14 stands for a model without a factory page: the lookup must answer null and not fall
    // back to another page.
    EXPECT_EQ(pageFor(14), nullptr);
}

TEST(FactoryPageDescriptions, EveryShownFieldIsPlacedOnceAndNoOtherAtAll)
{
    for (const PageDescription* d : allPages()) {
        SCOPED_TRACE(d->model);
        const std::map<Key, int> placed = placements(*d);
        // Checks what the tree places: the indices must lie inside the page's shape, and each pair
        // may occur once. The loops below go the other way and start from the fields, because a
        // shown field that was left out of the tree has no entry here.
        for (const auto& [key, count] : placed) {
            EXPECT_LT(key.first, d->channels) << "channel of parameter " << key.second;
            EXPECT_LT(key.second, d->params) << "parameter on channel " << key.first;
            EXPECT_EQ(count, 1) << "channel " << key.first << " parameter " << key.second;
        }
        for (int c = 0; c < d->channels; ++c) {
            for (int p = 0; p < d->params; ++p) {
                const FieldState state = d->field(c, p).state;
                // Greyed fields count as shown because they need a control on the page.
                // HiddenEnabled and NotUsed fields must not appear in the tree, so the comparison
                // fails both for a shown field without a place and for a hidden one that has one.
                const bool shown = state == FieldState::Placed || state == FieldState::ShownDisabled;
                EXPECT_EQ(placed.count({c, p}) == 1, shown) << "channel " << c << " parameter " << p;
            }
        }
    }
}

TEST(FactoryPageDescriptions, GridsHoldWholeRowsAndBoxesHaveContent)
{
    for (const PageDescription* d : allPages()) {
        SCOPED_TRACE(d->model);
        EXPECT_EQ(d->root.kind, NodeKind::Box);
        EXPECT_FALSE(d->root.horizontal);
        walk(d->root, [&](const Node& n) {
            if (n.kind == NodeKind::Grid) {
                // The column count must be positive before it is used as a divisor. Inside this
                // lambda a failed ASSERT leaves the lambda alone, so the walk goes on with the
                // next node.
                ASSERT_GT(n.cols, 0);
                EXPECT_EQ(n.children.size() % std::size_t(n.cols), 0u) << "a row lacks a cell";
                // Capacity and growable rows are compared just when the grid states a row count. A
                // grid of 2 rows and 3 columns may hold up to 6 cells, and its growable rows may
                // be 0 and 1, since row indices start at zero.
                if (n.rows > 0) {
                    EXPECT_LE(n.children.size(), std::size_t(n.rows) * n.cols) << "more cells than the grid has";
                    for (int row : n.growableRows)
                        EXPECT_LT(row, n.rows);
                }
            }
            if (n.kind == NodeKind::Box && &n != &d->root) {
                EXPECT_FALSE(n.children.empty()) << "an empty box";
            }
            if (n.kind == NodeKind::Meter) {
                ASSERT_TRUE(n.meter.has_value());
                // Rows that are not placed take no space in the block's grid. One row beyond the
                // placed ones is required, so a section with six placed levels needs gridRows of
                // at least 7.
                std::size_t placedRows = 0;
                for (const MeterRow& row : n.meter->rows)
                    placedRows += row.placed ? 1 : 0;
                EXPECT_LE(placedRows + 1, std::size_t(n.meter->gridRows));
            }
        });
    }
}

TEST(FactoryPageDescriptions, CheckBoxesAreDeclaredOnceAndSitInOneRow)
{
    // Labels by type, with the switch key as the index into each list. A key that a page skips
    // shows as an empty entry: type 19 has keys 0 and 2, so its middle entry is empty. Types that
    // are absent here, 5 and 8, must declare no check boxes.
    const std::map<std::uint16_t, std::vector<std::string>> expected{
        {2, {"LEDS", "LEDS HIGH"}},
        {3, {"", "METER AFTER VCA IN", "VU ADC MONITORING"}},
        {9, {"LEDS", "LEDS HIGH"}},
        {11, {"LEDS GREEN", "LEDS RED"}},
        {12, {"LEDS GREEN", "LEDS GREEN HIGH", "LEDS RED", "LEDS RED HIGH", "MCU TEST"}},
        {13, {"LEDS", "LEDS HIGH"}},
        {15, {"LEDS", "LEDS HIGH"}},
        {16, {"LEDS GREEN", "LEDS GREEN HIGH", "LEDS RED", "LEDS RED HIGH"}},
        {17, {"LEDS", "LEDS HIGH", "IN2OUT SWITCH"}},
        {18, {"FIRE ALL LEDS", "FIRE ALL LEDS(FULL POWER)"}},
        {19, {"LEDS GREEN", "", "LEDS RED"}},
        {20, {"LEDS GREEN", "LEDS RED"}},
        {24, {"LEDS", "LEDS HIGH"}}};
    for (const PageDescription* d : allPages()) {
        SCOPED_TRACE(d->model);
        std::map<std::uint16_t, int> inRows;
        walk(d->root, [&](const Node& n) {
            if (n.kind == NodeKind::CheckBoxRow)
                for (std::uint16_t key : n.keys)
                    ++inRows[key];
        });
        std::vector<std::string> labels;
        std::set<std::uint16_t> keys;
        for (const CheckBox& box : d->checkBoxes) {
            EXPECT_TRUE(keys.insert(box.key).second) << "key " << box.key << " twice";
            // Reading through operator[] adds a zero entry when no row names the key, and that
            // zero is what fails here. After this loop inRows holds every declared key, so a
            // larger size below means that some row names a key the page does not declare.
            EXPECT_EQ(inRows[box.key], 1) << "key " << box.key;
            // Grows the list to reach this key and does not shrink it, so boxes may be declared in
            // any order. Key 2 arriving first makes three entries, and the entry for key 0 is
            // filled in later.
            labels.resize(std::max<std::size_t>(labels.size(), box.key + 1u));
            labels[box.key] = box.label;
        }
        EXPECT_EQ(inRows.size(), keys.size()) << "a row names a key the page does not declare";
        const auto it = expected.find(d->hwType);
        EXPECT_EQ(labels, it == expected.end() ? std::vector<std::string>{} : it->second);
    }
}

TEST(FactoryPageDescriptions, PairsAreUnsignedAndShownInTheirLowField)
{
    std::size_t pairs = 0;
    for (const PageDescription* d : allPages()) {
        SCOPED_TRACE(d->model);
        const std::set<std::uint8_t> unsignedSet(d->unsignedParams.begin(), d->unsignedParams.end());
        for (std::uint8_t p : d->unsignedParams)
            EXPECT_LT(p, d->params);
        // A pair joins two neighbouring byte parameters into one number that is shown in the field
        // of the lower one. The low parameter must therefore not be the page's last, and both
        // halves must be marked unsigned.
        for (const auto& [low, mark] : d->pairs) {
            ++pairs;
            ASSERT_LT(low + 1, d->params);
            EXPECT_NE(mark, 0);
            EXPECT_TRUE(unsignedSet.count(low) && unsignedSet.count(low + 1));
            for (int c = 0; c < d->channels; ++c) {
                EXPECT_EQ(d->field(c, low + 1).state, FieldState::NotUsed) << "the high byte has no field";
                // Two unsigned bytes hold at most 255 * 256 + 255 = 65535. That number has five
                // digits, hence the length of 5 that goes with this range.
                EXPECT_EQ(d->field(c, low).range, (Range{0, 65535}));
                EXPECT_EQ(d->field(c, low).maxLength, 5);
            }
        }
    }
    // The checks above run just for pairs that exist, so the total is fixed as well. Without it, a
    // page that lost its pair would pass.
    EXPECT_EQ(pairs, 2u) << "Tolvi's and vt52's stereo link identifiers";
}

// Expected properties of one field. An empty range is itself an expectation: it is compared as an
// optional, so a field that has any range set fails such a row.
struct FieldKindCase {
    const char* name;
    std::uint16_t hwType;
    std::uint8_t channel;
    std::uint8_t param;
    int width;
    Chars chars;
    int maxLength;
    FieldState state;
    std::optional<Range> range;
};

TEST(FactoryPageDescriptions, FieldsTakeTheCharactersLengthsAndRangesOfTheirKind)
{
    using S = FieldState;
    // The rows pick the places where neighbouring fields differ: the first and last parameter of a
    // run, the same parameter on both channels, and one field of each unusual state. Unused and
    // hidden fields are included because they keep the width, characters and length of their kind.
    const FieldKindCase cases[] = {
        {"Tolvi high resolution", 3, 0, 5, 30, Chars::ZeroToThree, 1, S::Placed, {}},
        {"Tolvi monitor", 3, 0, 7, 30, Chars::Signed, 3, S::ShownDisabled, {}},
        {"Tolvi unlinked shift", 3, 0, 41, 30, Chars::Digits, 3, S::Placed, {}},
        {"Tolvi last unlinked shift", 3, 0, 55, 30, Chars::Digits, 3, S::Placed, {}},
        {"Tolvi linked shift", 3, 0, 26, 30, Chars::Signed, 3, S::Placed, {}},
        {"Tolvi link id", 3, 0, 10, 50, Chars::Signed, 5, S::Placed, Range{0, 65535}},
        {"vtCrestor width offset", 24, 0, 1, 50, Chars::Signed, 4, S::Placed, Range{-128, 127}},
        {"vtCrestor unused", 24, 0, 0, 50, Chars::Signed, 4, S::NotUsed, {}},
        {"vtRandel red output", 12, 1, 11, 30, Chars::Digits, 3, S::Placed, {}},
        {"vtRandel channel 1 circuit", 12, 1, 4, 30, Chars::Signed, 3, S::ShownDisabled, {}},
        {"vtRandel channel 1 shift", 12, 1, 5, 30, Chars::Signed, 3, S::Placed, {}},
        {"Ulvane channel 1 circuit", 2, 1, 27, 30, Chars::Signed, 3, S::ShownDisabled, {}},
        {"Ulvane channel 0 circuit", 2, 0, 27, 30, Chars::Signed, 3, S::Placed, {}},
        {"vtQuorrel top", 11, 15, 0, 30, Chars::Signed, 5, S::Placed, {}},
        {"vt52 link id", 15, 0, 19, 45, Chars::Signed, 5, S::Placed, Range{0, 65535}},
        {"vt52 shift", 15, 0, 36, 45, Chars::Signed, 4, S::Placed, {}},
        {"vt54 signature", 17, 0, 126, 45, Chars::Signed, 4, S::HiddenEnabled, {}},
        {"vt54 second channel", 17, 1, 67, 45, Chars::Signed, 4, S::NotUsed, {}},
        {"vtMeldra +2 VU", 20, 0, 3, 40, Chars::Signed, 4, S::HiddenEnabled, {}},
        {"vtMeldra -20 VU plug-in", 20, 1, 23, 40, Chars::Signed, 4, S::HiddenEnabled, {}},
        {"vtMeldra CH2 output", 20, 1, 26, 40, Chars::Signed, 4, S::NotUsed, {}},
        {"vtMeldra CH3 calibration", 20, 2, 5, 40, Chars::Signed, 4, S::NotUsed, {}},
        {"vtMeldra CH16 bottom", 20, 15, 1, 40, Chars::Signed, 4, S::Placed, {}},
    };
    for (const FieldKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldDescription& f = pageOf(c.hwType).field(c.channel, c.param);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.chars, c.chars);
        EXPECT_EQ(f.maxLength, c.maxLength);
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.range, c.range);
    }
}

/// The first label of a page with `text` (its help), or null.
const Node* labelOf(const PageDescription& d, const std::string& text)
{
    // The walk has no way to stop early, so the null test in the callback is what keeps the first
    // match; without it a later label with the same text would replace it. The pointer leads into
    // the page's own tree.
    const Node* found = nullptr;
    walk(d.root, [&](const Node& n) {
        if (found == nullptr && n.kind == NodeKind::Label && n.text == text)
            found = &n;
    });
    return found;
}

// One expected help length. With a label text set, the help is read from that label and channel
// and param are not looked at; otherwise the two select the field.
struct HelpCase {
    std::uint16_t hwType;
    const char* labelText; ///< null: the help of field (channel, param)
    std::uint8_t channel;
    std::uint8_t param;
    std::size_t length;
};

TEST(FactoryPageDescriptions, HelpTextsHaveTheirStatedLengths)
{
    // Lengths are what std::string reports, in bytes. They catch a text cut short or a piece lost
    // where string literals are joined, without repeating the long texts here. Where a label and
    // its field are both listed, as for type 8 with 85, they are expected to agree in length.
    const HelpCase cases[] = {
        {8, "ANALOG VERSION", 0, 0, 85},       {8, nullptr, 0, 0, 85},
        {24, "WIDTH SIDE OFFSET", 0, 0, 306},  {24, nullptr, 0, 1, 306},
        {5, nullptr, 0, 1, 140},               {5, nullptr, 0, 2, 146},
        {5, "MIX_COMPENSATION", 0, 0, 147},    {2, "DIGITAL_CIRCUIT", 0, 0, 151},
        {2, nullptr, 0, 27, 151},              {2, nullptr, 1, 29, 30},
        {12, "THD(BOTTOM/TOP)", 0, 0, 34},     {12, nullptr, 1, 1, 34},
        {12, "VU METER SHIFT", 0, 0, 84},      {12, nullptr, 0, 3, 68},
        {12, nullptr, 0, 4, 147},              {12, nullptr, 1, 5, 275},
        {12, nullptr, 0, 6, 277},              {12, nullptr, 1, 8, 147},
        {3, "VCA MODE", 0, 0, 132},            {3, "VCA IN BOTTOM BORDER", 0, 0, 154},
        {3, "STEREO LINK ID", 0, 0, 73},       {3, "STR (4,8,12,20,ALL)", 0, 0, 78},
        {3, "VCA INPUT SHIFT", 0, 0, 194},     {3, nullptr, 0, 27, 27},
        {3, nullptr, 0, 40, 27},               {15, "ANALOG_METER_MODE", 0, 0, 105},
        {15, nullptr, 0, 18, 68},              {15, nullptr, 0, 21, 84},
        {15, nullptr, 0, 8, 109},              {15, nullptr, 0, 16, 110},
        {17, nullptr, 0, 33, 105},             {17, nullptr, 0, 35, 68},
        {17, "VCA OUTPUT CH2 SHIFT", 0, 0, 198}, {17, nullptr, 0, 67, 28},
        {17, nullptr, 0, 93, 27},              {17, nullptr, 0, 94, 25},
        {17, nullptr, 0, 32, 110},             {20, nullptr, 1, 11, 97},
        {20, nullptr, 0, 13, 98},
    };
    for (const HelpCase& c : cases) {
        const PageDescription& d = pageOf(c.hwType);
        if (c.labelText != nullptr) {
            SCOPED_TRACE(d.model + " label " + c.labelText);
            const Node* label = labelOf(d, c.labelText);
            // Must stop the test, because the next line reads through the pointer. The failure
            // ends the remaining rows too, since this runs in the test body itself.
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->help.size(), c.length);
        } else {
            SCOPED_TRACE(d.model + " field " + std::to_string(c.channel) + "/" + std::to_string(c.param));
            EXPECT_EQ(d.field(c.channel, c.param).help.size(), c.length);
        }
    }
    // Tolvi's unlinked shifts sit in rows of the same texts as the linked ones.
    const Node* unlinked = nullptr;
    // Each match overwrites the pointer, so this takes the last label with the text, whereas
    // labelOf takes the first.
    walk(pageOf(3).root, [&](const Node& n) {
        if (n.kind == NodeKind::Label && n.text == "STR (4812,81220,41220,4820)")
            unlinked = &n;
    });
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(unlinked->help.size(), 80u);
}

} // namespace

namespace {

TEST(FactoryPageDescriptions, EveryPlacedFieldIsNamedByItsRowForMessages)
{
    for (const PageDescription* d : allPages()) {
        SCOPED_TRACE(d->model);
        // Goes over the fields found in the tree, so hidden and unused ones are not asked for a
        // name here. The table below still covers one hidden field: type 17 parameter 126 is
        // checked by its exact name.
        for (const auto& [key, count] : placements(*d))
            EXPECT_FALSE(d->field(key.first, key.second).name.empty())
                << "field " << key.first << "/" << key.second << " has no name";
    }
    struct Named {
        std::uint16_t hwType;
        int channel;
        int param;
        const char* name;
    };
    // Shows how names are put together. A field further along its row gets a number after the
    // label, and the wide pages put the channel in front, counted from one, so channel 2 gives
    // CH3. A meter field joins section title, level and column heading: on type 13 the counts
    // start at 10, so parameter 11 is the second level, 4 GR, under ADC VALUE.
    const Named named[] = {
        {12, 1, 2, "VU METER SHIFT"},
        {12, 0, 1, "THD(BOTTOM/TOP) 2"},
        {11, 2, 0, "CH3 VCA TOP"},
        {20, 15, 1, "CH16 VCA BOTTOM"},
        {3, 0, 10, "STEREO LINK ID"},
        {3, 0, 14, "STR (4,8,12,20,ALL) 3"},
        {13, 0, 11, "METER CALIBRATION (ADC) 4 GR ADC VALUE"},
        {17, 0, 17, "METER CALIBRATION CH2 0 GR ANALOG METER (+/-)"},
        {17, 0, 126, "DIGITAL SIGNATURE"},
        {24, 0, 1, "WIDTH SIDE OFFSET"},
    };
    for (const Named& n : named)
        EXPECT_EQ(pageOf(n.hwType).field(n.channel, n.param).name, n.name)
            << "type " << n.hwType << " field " << n.channel << "/" << n.param;
}

} // namespace
