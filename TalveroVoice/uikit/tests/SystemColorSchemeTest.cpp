/*
 * Checks how the colour scheme and the motion preference follow desktop settings, and what they
 * fall back to when a setting is absent or the session bus cannot be reached. Most tests hand the
 * object a fake settings source and keep a reference to its state, through which they supply
 * values and raise changes. The state must be declared before the object that uses it, so that it
 * is destroyed later. The scheme also depends on the application palette, so tests that reach that
 * fallback set the palette for their own scope.
 */
#include "talvero/uikit/MotionPreference.h"
#include "talvero/uikit/SystemColorScheme.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace kit = talvero::uikit;

namespace {

// Stands in for the portal: answers from a table and lets the test raise
// SettingChanged.
class FakeDesktopSettings final : public kit::DesktopSettings {
public:
    // Kept outside the fake because the fake itself is handed over in a unique_ptr. The test can
    // still fill in values, count reads and call the callback through this.
    struct Shared {
        std::map<std::pair<QString, QString>, QVariant> values;
        ChangeCallback callback;
        int reads = 0;
    };
    explicit FakeDesktopSettings(Shared& shared) : shared_(shared) {}

    std::optional<QVariant> read(const QString& group, const QString& key) override {
        // Counted before the lookup, so a read of a missing key counts as well.
        ++shared_.reads;
        const auto it = shared_.values.find({group, key});
        // A missing key gives no value at all, which differs from a stored 0 meaning no
        // preference.
        if (it == shared_.values.end()) return std::nullopt;
        return it->second;
    }
    // Holds one callback, the latest. Tests call it directly, so a change takes effect before the
    // call returns.
    void watch(ChangeCallback callback) override { shared_.callback = std::move(callback); }

private:
    Shared& shared_;
};

const QString kAppearance = "org.freedesktop.appearance";
const QString kColorScheme = "color-scheme";

// Sets the application palette's window colour for the palette fallback.
class PaletteScope {
public:
    // The saved copy is taken before the palette is replaced, and the destructor puts it back even
    // when an ASSERT leaves the test early.
    explicit PaletteScope(QColor window) : saved_(QApplication::palette()) {
        QPalette palette = saved_;
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

}  // namespace

TEST(SystemColorSchemeTest, PortalValueChoosesTheScheme) {
    // A light palette makes the fallback visible: 1 must win over it, while 0 and the text "dark"
    // end up light. The text shows that only the numeric value is understood.
    PaletteScope light(Qt::white);
    struct Row {
        QVariant value;
        kit::ColorScheme expected;
    };
    const Row rows[] = {
        {QVariant(1u), kit::ColorScheme::dark},
        {QVariant(2u), kit::ColorScheme::light},
        {QVariant(0u), kit::ColorScheme::light},  // no preference: the light palette
        {QVariant(QString("dark")), kit::ColorScheme::light},
    };
    for (const Row& row : rows) {
        FakeDesktopSettings::Shared shared;
        shared.values[{kAppearance, kColorScheme}] = row.value;
        kit::SystemColorScheme scheme(std::make_unique<FakeDesktopSettings>(shared), std::nullopt);
        EXPECT_EQ(scheme.current(), row.expected) << row.value.toString().toStdString();
    }
}

// The same 0 that gave light above gives dark here, so the palette and not a fixed default
// decides.
TEST(SystemColorSchemeTest, NoPreferenceFallsBackToADarkPalette) {
    PaletteScope dark(QColor(20, 20, 24));
    FakeDesktopSettings::Shared shared;
    shared.values[{kAppearance, kColorScheme}] = QVariant(0u);
    kit::SystemColorScheme scheme(std::make_unique<FakeDesktopSettings>(shared), std::nullopt);
    EXPECT_EQ(scheme.current(), kit::ColorScheme::dark);
}

TEST(SystemColorSchemeTest, SettingChangedSwitchesAndSignalsOnlyOnAChange) {
    PaletteScope light(Qt::white);
    FakeDesktopSettings::Shared shared;
    shared.values[{kAppearance, kColorScheme}] = QVariant(2u);
    kit::SystemColorScheme scheme(std::make_unique<FakeDesktopSettings>(shared), std::nullopt);
    // Attached after construction, so it counts only the changes raised below.
    QSignalSpy spy(&scheme, &kit::SystemColorScheme::changed);
    // Construction must already have registered the callback. The test stops here if not, since
    // everything below calls it.
    ASSERT_TRUE(shared.callback);

    shared.callback(kAppearance, kColorScheme, QVariant(1u));
    EXPECT_EQ(scheme.current(), kit::ColorScheme::dark);
    // ASSERT, because the next line reads the first recorded signal and needs it to exist.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<kit::ColorScheme>(), kit::ColorScheme::dark);

    // The first call repeats the current value. The other two carry 2, which would switch to light
    // if the group or the key were ignored.
    shared.callback(kAppearance, kColorScheme, QVariant(1u));  // unchanged
    shared.callback("org.gnome.desktop.interface", kColorScheme, QVariant(2u));  // another group
    shared.callback(kAppearance, "accent-color", QVariant(2u));                   // another key
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scheme.current(), kit::ColorScheme::dark);

    shared.callback(kAppearance, kColorScheme, QVariant(2u));
    EXPECT_EQ(scheme.current(), kit::ColorScheme::light);
    EXPECT_EQ(spy.count(), 2);
}

// The stored value says dark and the argument light, so the result shows which one wins. No read
// and no callback mean that the settings source is not consulted or watched at all.
TEST(SystemColorSchemeTest, TheArgumentStandsInForTheSystemForTheRun) {
    FakeDesktopSettings::Shared shared;
    shared.values[{kAppearance, kColorScheme}] = QVariant(1u);
    kit::SystemColorScheme scheme(std::make_unique<FakeDesktopSettings>(shared), kit::ColorScheme::light);
    QSignalSpy spy(&scheme, &kit::SystemColorScheme::changed);
    EXPECT_EQ(scheme.current(), kit::ColorScheme::light);
    EXPECT_EQ(shared.reads, 0);
    EXPECT_FALSE(shared.callback);
    EXPECT_EQ(spy.count(), 0);
}

// The bus address points to a socket path that does not exist, so no setting can be read. Trying a
// dark and a light palette shows that the answer follows the palette. Each block restores its
// palette before the next one starts.
TEST(SystemColorSchemeTest, WithoutASessionBusThePaletteDecides) {
    {
        PaletteScope dark(QColor(18, 18, 22));
        kit::SystemColorScheme scheme(kit::portalDesktopSettings("unix:path=/nonexistent/talvero-bus"), std::nullopt);
        EXPECT_EQ(scheme.current(), kit::ColorScheme::dark);
    }
    {
        PaletteScope light(QColor(240, 240, 240));
        kit::SystemColorScheme scheme(kit::portalDesktopSettings("unix:path=/nonexistent/talvero-bus"), std::nullopt);
        EXPECT_EQ(scheme.current(), kit::ColorScheme::light);
    }
}

// The option and its value are two separate list entries, and the value's case does not matter. A
// missing or unknown value gives nullopt, the same as no option, and an unknown first value is not
// skipped in favour of a later good one.
TEST(SystemColorSchemeTest, AppearanceArgument) {
    struct Row {
        QStringList arguments;
        std::optional<kit::ColorScheme> expected;
    };
    const Row rows[] = {
        {{"app"}, std::nullopt},
        {{"app", "--appearance", "dark"}, kit::ColorScheme::dark},
        {{"app", "--appearance", "DARK"}, kit::ColorScheme::dark},
        {{"app", "--appearance", "Light"}, kit::ColorScheme::light},
        {{"app", "--appearance"}, std::nullopt},
        {{"app", "--appearance", "cream"}, std::nullopt},
        {{"app", "--appearance", "sepia", "--appearance", "dark"}, std::nullopt},  // only the first counts
        {{"app", "--appearance=dark"}, std::nullopt},
        {{"app", "--section", "home", "--appearance", "light"}, kit::ColorScheme::light},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(kit::appearanceArgument(row.arguments), row.expected) << row.arguments.join(' ').toStdString();
    }
}

// Only a boolean false reduces motion. The text "false" would also convert to false through
// QVariant::toBool(), so its row shows that the type counts as well as the value.
TEST(MotionPreferenceTest, AnimationsOffMeansReduceMotion) {
    const QString group = "org.gnome.desktop.interface";
    const QString key = "enable-animations";
    struct Row {
        std::optional<QVariant> value;
        bool reduce;
    };
    const Row rows[] = {{std::nullopt, false}, {QVariant(true), false}, {QVariant(false), true},
                        {QVariant(QString("false")), false}};
    for (const Row& row : rows) {
        FakeDesktopSettings::Shared shared;
        if (row.value) shared.values[{group, key}] = *row.value;
        kit::MotionPreference preference(std::make_unique<FakeDesktopSettings>(shared));
        EXPECT_EQ(preference.reduceMotion(), row.reduce);
    }

    // No value is stored, so motion starts unreduced and the first false is a real change.
    // Repeating it must not signal again; going back to true must, which makes two signals.
    FakeDesktopSettings::Shared shared;
    kit::MotionPreference preference(std::make_unique<FakeDesktopSettings>(shared));
    QSignalSpy spy(&preference, &kit::MotionPreference::changed);
    shared.callback(group, key, QVariant(false));
    EXPECT_TRUE(preference.reduceMotion());
    shared.callback(group, key, QVariant(false));
    EXPECT_EQ(spy.count(), 1);
    shared.callback(group, key, QVariant(true));
    EXPECT_FALSE(preference.reduceMotion());
    EXPECT_EQ(spy.count(), 2);
}

// An unreachable bus is treated like a missing setting: animations stay on.
TEST(MotionPreferenceTest, WithoutASessionBusMotionIsNotReduced) {
    kit::MotionPreference preference(kit::portalDesktopSettings("unix:path=/nonexistent/talvero-bus"));
    EXPECT_FALSE(preference.reduceMotion());
}
