/*
 * Parses shape constraints from JSON text and checks which shapes they allow, without loading a
 * model.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ShapeMetadata.h"

namespace platform::ml {
namespace {

TEST(ShapeConstraint, ParsesRangesWithAnOpenTop) {
    auto c = detail::parseShapeConstraint(R"({"range": [[1,1],[128,128],[1,-1]]})");
    ASSERT_EQ(c.type, ShapeConstraint::Type::range);
    // Lower bound and length: [128,128] permits one size, hence {128, 1}.
    EXPECT_EQ(c.sizeRangeForDimension(1), (SizeRange{128, 1}));
    // A top of -1 means no upper limit.
    EXPECT_TRUE(c.allows({1, 128, 100000}));
    EXPECT_FALSE(c.allows({1, 128, 0}));
    // The number of dimensions must match too.
    EXPECT_FALSE(c.allows({1, 128}));
    EXPECT_THROW(c.sizeRangeForDimension(3), std::out_of_range);
}

TEST(ShapeConstraint, ParsesEnumeratedShapes) {
    auto c = detail::parseShapeConstraint(R"({"enumerated": [[1,128,3500],[1,128,1000]]})");
    ASSERT_EQ(c.type, ShapeConstraint::Type::enumerated);
    EXPECT_TRUE(c.allows({1, 128, 1000}));
    // 2000 lies between the listed sizes but is not listed itself.
    EXPECT_FALSE(c.allows({1, 128, 2000}));
    EXPECT_EQ(c.sizeRangeForDimension(2).upperBound(), 3500);
    // A default constraint does not restrict this shape.
    EXPECT_TRUE(ShapeConstraint{}.allows({7, 7}));
}

TEST(ShapeConstraint, RejectsMalformedMetadata) {
    const char* bad[] = {
        "not json",
        "[]",
        R"({"enumerated": []})",
        R"({"enumerated": [[1,2],[3]]})",
        R"({"enumerated": [[1,-2]]})",
        R"({"range": [[1]]})",
        R"({"range": [[5,2]]})",
        R"({"range": [[1.5,2]]})",
        R"({"sizes": [[1]]})",
        R"({"range": [[1,2]], "enumerated": [[1]]})",
    };
    // Syntax errors and wrong content raise the same exception type, so callers need one handler.
    for (const char* json : bad) EXPECT_THROW(detail::parseShapeConstraint(json), std::invalid_argument) << json;
}

}  // namespace
}  // namespace platform::ml
