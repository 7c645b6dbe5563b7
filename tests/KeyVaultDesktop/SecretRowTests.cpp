#include "EditorFixture.h"

#include <QSignalSpy>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::SecretRowViewModel;
using KeyVault::Desktop::SecretValueView;

namespace {

class SecretRowTest : public EditorTest
{
};

TEST_F(SecretRowTest, TagsFollowTheAttentionState)
{
    struct Case
    {
        Vault::SecretAttention attention;
        std::optional<QString> tag;
        std::optional<QString> tip;
        bool warning;
    };
    const std::vector<Case> cases{
        {Vault::SecretAttention::None, std::nullopt, std::nullopt, false},
        {Vault::SecretAttention::Stale, QString("stale"), QString("Unchanged for over a year"), false},
        {Vault::SecretAttention::ExpiresSoon, QString("expires 2025-01-31"), QString("Expires on 2025-01-31"), true},
        {Vault::SecretAttention::Expired, QString("expired 2025-01-31"), QString("Expired on 2025-01-31"), true},
    };
    auto editor = MakeEditor();
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attention));
        Vault::SecretSummary summary;
        summary.Name = QStringLiteral("api-key");
        summary.Attention = c.attention;
        // Noon UTC stays on the same date in every zone the tests run in.
        summary.ExpiresOn = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
        SecretRowViewModel row(summary, editor.get());
        EXPECT_EQ(row.Tag(), c.tag);
        EXPECT_EQ(row.TagTip(), c.tip);
        EXPECT_EQ(row.HasTag(), c.tag.has_value());
        EXPECT_EQ(row.IsWarning(), c.warning);
        EXPECT_EQ(row.Updated(), ""); // no update date
        EXPECT_EQ(row.View(), SecretValueView::Hidden);
        EXPECT_EQ(row.EditText(), "");
    }
}

TEST_F(SecretRowTest, ViewChangesAnnounceTheNineNamesInOrderAndTheEyeSaysHideOnlyWhenShown)
{
    auto editor = MakeEditor();
    Vault::SecretSummary summary;
    summary.Name = QStringLiteral("db");
    summary.UpdatedOn = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    SecretRowViewModel row(summary, editor.get());
    EXPECT_EQ(row.Updated(), "2024-06-01");

    QSignalSpy names(&row, &SecretRowViewModel::propertyChanged);
    row.SetView(SecretValueView::Reading);
    QStringList announced;
    for (const auto &args : names)
        announced << args.at(0).toString();
    EXPECT_EQ(announced, (QStringList{"view", "isHidden", "isReading", "isShown", "isUnavailable", "isEditorOpen",
                                      "isReplacing", "isEditing", "eyeText", "isMaskedEditor"}));
    names.clear();
    row.SetView(SecretValueView::Reading);
    EXPECT_EQ(names.count(), 0); // the same value announces nothing

    for (int v = 0; v <= 6; ++v) {
        const auto view = static_cast<SecretValueView>(v);
        row.SetView(view);
        EXPECT_EQ(row.EyeText(), view == SecretValueView::Shown ? "Hide" : "Show") << v;
        EXPECT_EQ(row.IsEditorOpen(), v >= 4) << v;
    }
}

TEST_F(SecretRowTest, ForgetDropsValueAndTypedTextInEveryStateButKeepsTheUnavailableText)
{
    auto editor = MakeEditor();
    Vault::SecretSummary summary;
    summary.Name = QStringLiteral("db");
    SecretRowViewModel row(summary, editor.get());
    for (int v = 0; v <= 6; ++v) {
        row.SetValue(QStringLiteral("s3cret"));
        row.SetEditText(QStringLiteral("typed"));
        row.SetEditPending(true);
        row.SetError(QStringLiteral("Not saved: no"));
        row.SetUnavailableText(QStringLiteral("Disabled"));
        row.SetView(static_cast<SecretValueView>(v));
        row.Forget();
        EXPECT_FALSE(row.Value()) << v;
        EXPECT_EQ(row.EditText(), "") << v;
        EXPECT_FALSE(row.EditPending()) << v;
        EXPECT_FALSE(row.Error()) << v;
        EXPECT_EQ(row.View(), SecretValueView::Hidden) << v;
        EXPECT_EQ(row.UnavailableText(), std::optional<QString>("Disabled")) << v;
    }
    // Cancel is Forget.
    row.SetView(SecretValueView::Replacing);
    row.SetEditText(QStringLiteral("new"));
    row.CancelCommand()->Execute();
    EXPECT_EQ(row.View(), SecretValueView::Hidden);
    EXPECT_EQ(row.EditText(), "");
}

TEST_F(SecretRowTest, TheMaskedBoxStaysWhileAReplacementIsSaved)
{
    auto editor = MakeEditor();
    Vault::SecretSummary summary;
    summary.Name = QStringLiteral("db");
    SecretRowViewModel row(summary, editor.get());
    row.SetView(SecretValueView::Replacing);
    EXPECT_TRUE(row.IsMaskedEditor());
    row.SetSavingFrom(SecretValueView::Replacing);
    row.SetView(SecretValueView::Saving);
    EXPECT_TRUE(row.IsMaskedEditor());
    row.SetSavingFrom(SecretValueView::Editing);
    row.SetView(SecretValueView::Editing);
    row.SetView(SecretValueView::Saving);
    EXPECT_FALSE(row.IsMaskedEditor());
}

} // namespace
