#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Platform/ClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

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
