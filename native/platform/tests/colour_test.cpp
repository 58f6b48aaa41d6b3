/*
 * Feeds parse_colour the JSON forms of a colour, text, array and object, and expects either exact
 * channels or nothing.
 */
#include "platform/colour.h"

#include <gtest/gtest.h>

using penrill::shell::parse_colour;
using penrill::shell::Rgba;
using nlohmann::json;

TEST(Colour, ReadsTheFormsThePageSends) {
    struct Case {
        json input;
        std::optional<Rgba> expected;
    };
    // Digits are read in hex pairs: "#101412" gives 16, 20, 18. Alpha is 255 unless given, as in
    // "#10141280", where 80 is 128. A wrong length, a missing channel or a value above 255 gives
    // no colour.
    const Case cases[] = {
        {"#101412", Rgba{16, 20, 18, 255}},
        {"#e4eae6", Rgba{228, 234, 230, 255}},
        {"#E4EAE6", Rgba{228, 234, 230, 255}},
        {"#fff", Rgba{255, 255, 255, 255}},
        {"#10141280", Rgba{16, 20, 18, 128}},
        {json::array({1, 2, 3}), Rgba{1, 2, 3, 255}},
        {json::array({1, 2, 3, 4}), Rgba{1, 2, 3, 4}},
        {json{{"red", 9}, {"green", 8}, {"blue", 7}}, Rgba{9, 8, 7, 255}},
        {"101412", std::nullopt},
        {"#10141", std::nullopt},
        {"#zz1412", std::nullopt},
        {json::array({1, 2, 300}), std::nullopt},
        {json::array({1, 2}), std::nullopt},
        {json(nullptr), std::nullopt},
        {json{{"red", 9}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_colour(c.input), c.expected) << c.input.dump();
    }
}
