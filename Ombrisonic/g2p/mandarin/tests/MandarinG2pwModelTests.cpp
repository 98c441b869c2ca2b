#include "ombrisonic/g2p/mandarin/MandarinG2pwModel.h"

#include "TestSupport.h"
#include "platform/ml/ML.h"

#include <gtest/gtest.h>

namespace mandarin_g2pw_model_tests {

using ombrisonic::MandarinG2pwModel;
using ombrisonic::MandarinPinyinNormalizer::Syllable;
using Answers = std::map<std::int64_t, std::string>;
using Readings = std::map<std::int64_t, std::vector<Syllable>>;

std::filesystem::path g2pwFolder(const std::string& variant) { return tvtest::fixturePath("g2p_mandarin/" + variant); }

std::vector<std::string> g2pwChars(std::initializer_list<const char*> chars) { return {chars.begin(), chars.end()}; }

class MandarinG2pwModelFixture : public testing::Test {
protected:
    void SetUp() override { model_ = MandarinG2pwModel::load(g2pwFolder("g2pw")); }
    std::uint64_t runs() const { return model_->model().runStatistics().calls; }
    std::shared_ptr<MandarinG2pwModel> model_;
};

TEST_F(MandarinG2pwModelFixture, LoadsWithTheStatedLength) {
    EXPECT_EQ(model_->maxLength(), 16);
    EXPECT_EQ(model_->catalog().labels().size(), 5u);
    EXPECT_EQ(MandarinG2pwModel::load(g2pwFolder("g2pw_symbolic"))->maxLength(), 512);
}

TEST_F(MandarinG2pwModelFixture, EmptyTargetsRunNothing) {
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"行", "戊"}), {}, {}).empty());
    EXPECT_EQ(runs(), 0u);
}

TEST_F(MandarinG2pwModelFixture, UnconstrainedPicksTheSteeredLabel) {
    EXPECT_EQ(model_->disambiguate(g2pwChars({"行", "戊"}), {0}, {}), (Answers{{0, "ㄒㄧㄥ2"}}));
    EXPECT_EQ(model_->disambiguate(g2pwChars({"行", "丁"}), {0}, {}), (Answers{{0, "ㄏㄤ2"}}));
    // [SEP] (id 3) follows the last character.
    EXPECT_EQ(model_->disambiguate(g2pwChars({"戊", "行"}), {1}, {}), (Answers{{1, "ㄏㄤ2"}}));
    // A label outside the candidates scores them all 0: the first candidate stays.
    EXPECT_EQ(model_->disambiguate(g2pwChars({"行", "甲"}), {0}, {}), (Answers{{0, "ㄏㄤ2"}}));
    // A single candidate is still asked for and returned.
    EXPECT_EQ(model_->disambiguate(g2pwChars({"嘚", "戊"}), {0}, {}), (Answers{{0, "ㄉㄟ3"}}));
    // Out of range, not in the catalogue: skipped.
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"你", "行"}), {-1, 0, 2, 7}, {}).empty());
    // Blanks take no token: 行 after a space still sees 戊 next.
    EXPECT_EQ(model_->disambiguate(g2pwChars({" ", "行", "戊"}), {1}, {}), (Answers{{1, "ㄒㄧㄥ2"}}));
}

TEST_F(MandarinG2pwModelFixture, TargetsBeyondTheSequenceGetNoAnswer) {
    std::vector<std::string> chars(13, "甲");
    chars.insert(chars.end(), {"行", "戊"});
    // 行 takes the last token before [SEP]; 戊 is cut, so [SEP] steers.
    EXPECT_EQ(model_->disambiguate(chars, {13}, {}), (Answers{{13, "ㄏㄤ2"}}));
    chars.insert(chars.begin(), "甲");
    EXPECT_TRUE(model_->disambiguate(chars, {14}, {}).empty());
}

TEST_F(MandarinG2pwModelFixture, DictionaryConstraint) {
    const Syllable hang{"hang", 2, false, false}, xing{"xing", 2, false, false};
    const auto before = runs();
    // One reading only: every candidate maps to it, no model run.
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"行", "戊"}), {0}, Readings{{0, {hang}}}).empty());
    // Readings no label relates to: no model run.
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"行", "戊"}), {0}, Readings{{0, {{"le", 5, false, false}}}}).empty());
    EXPECT_EQ(runs(), before);
    EXPECT_EQ(model_->disambiguate(g2pwChars({"行", "戊"}), {0}, Readings{{0, {hang, xing}}}), (Answers{{0, "ㄒㄧㄥ2"}}));
    // The model agrees with the dictionary: no answer.
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"行", "戊"}), {0}, Readings{{0, {xing, hang}}}).empty());
    // Equal sums: ㄏㄤ2 sorts before ㄒ应2.
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"行", "甲"}), {0}, Readings{{0, {hang, xing}}}).empty());
    EXPECT_EQ(model_->disambiguate(g2pwChars({"行", "甲"}), {0}, Readings{{0, {xing, hang}}}), (Answers{{0, "ㄏㄤ2"}}));
    // 得: the label ㄉㄞ3 stands for ㄉㄟ3.
    const Syllable de{"de", 2, false, false}, dei{"dei", 3, false, false};
    EXPECT_EQ(model_->disambiguate(g2pwChars({"得", "乙"}), {0}, Readings{{0, {de, dei}}}), (Answers{{0, "ㄉㄟ3"}}));
    EXPECT_TRUE(model_->disambiguate(g2pwChars({"得", "甲"}), {0}, Readings{{0, {de, dei}}}).empty());
    // Positions without readings are unconstrained.
    EXPECT_EQ(model_->disambiguate(g2pwChars({"行", "戊"}), {0}, Readings{{5, {hang}}}), (Answers{{0, "ㄒㄧㄥ2"}}));
}

TEST(MandarinG2pwModel, Float16ScoresReadTheSame) {
    const auto model = MandarinG2pwModel::load(g2pwFolder("g2pw_float16"));
    EXPECT_EQ(model->disambiguate(g2pwChars({"行", "戊"}), {0}, {}), (Answers{{0, "ㄒㄧㄥ2"}}));
}

TEST(MandarinG2pwModel, SignatureMismatches) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"g2pw_no_position", "g2pW model signature mismatch: missing input 'position_ids'"},
        {"g2pw_four_probs", "g2pW model signature mismatch: model emits 4 labels but POLYPHONIC_CHARS.txt defines 5"},
        {"g2pw_short", "g2pW model signature mismatch: model takes 1 tokens per sentence, fewer than the 2 the brackets need"},
    };
    for (const auto& [variant, message] : cases) {
        try {
            MandarinG2pwModel::load(g2pwFolder(variant));
            ADD_FAILURE() << variant;
        } catch (const MandarinG2pwModel::InferenceError& error) {
            EXPECT_EQ(error.errorCase(), MandarinG2pwModel::InferenceError::Case::signatureMismatch);
            EXPECT_EQ(error.errorDescription(), message);
        }
    }
}

TEST(MandarinG2pwModel, FeatureNames) {
    EXPECT_STREQ(MandarinG2pwModel::featureName(MandarinG2pwModel::Feature::positionIds), "position_ids");
    EXPECT_EQ(MandarinG2pwModel::featureNamed("probs"), MandarinG2pwModel::Feature::probs);
    EXPECT_FALSE(MandarinG2pwModel::featureNamed("logits").has_value());
}

}  // namespace mandarin_g2pw_model_tests
