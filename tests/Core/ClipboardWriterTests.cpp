#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Platform/ClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using Tarnwick::Core::ClipboardWriter;

namespace {

TEST(ClipboardWriter, PutsTheTextMarkedSecretAndPromisesNoHistoryExclusion)
{
    // Outside the basic plane too: the text must arrive unchanged.
    for (const QString &text : {QStringLiteral("s3cr3t value"), QStringLiteral("ключ 😀 \u0000 end"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ClipboardWriter::SetText(text)) << "Linux cannot keep a copy out of every history";

        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text(), text);
        EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
}

} // namespace

TEST(ClipboardWriter, ClearsOnlyWhileTheClipboardStillHoldsItsOwnValue)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct Case
    {
        const char *name;
        bool userCopiedSince;
        std::function<void()> clear;
    };
    const std::vector<Case> cases = {
        {"clear clipboard", false, [] { ClipboardWriter::SetText(QString()); }},
        {"clear clipboard after the user copied", true, [] { ClipboardWriter::SetText(QString()); }},
        {"exit", false, [] { ClipboardWriter::ClearAtExit(); }},
        {"exit after the user copied", true, [] { ClipboardWriter::ClearAtExit(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardWriter::SetText(QStringLiteral("s3cr3t value"));
        if (c.userCopiedSince)
            clipboard->setText(QStringLiteral("the user's own copy"));
        c.clear();
        EXPECT_EQ(clipboard->text(), c.userCopiedSince ? QStringLiteral("the user's own copy") : QString());
    }
}
