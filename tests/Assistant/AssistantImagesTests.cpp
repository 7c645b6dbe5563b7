#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantImages.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tarnwick::Assistant;

namespace {

// Base64 text that decodes to exactly `bytes` bytes.
QString DataOf(int bytes)
{
    QString text((bytes / 3) * 4, QLatin1Char('A'));
    if (bytes % 3 == 1)
        text += QStringLiteral("AA==");
    else if (bytes % 3 == 2)
        text += QStringLiteral("AAA=");
    return text;
}

AssistantImage Png(QString data = QStringLiteral("iVBORw0KGgo="))
{
    return AssistantImage{QStringLiteral("image/png"), std::move(data)};
}

QString FailureOf(const std::optional<std::vector<AssistantImage>> &images)
{
    try {
        AssistantImages::Check(images);
    } catch (const AssistantException &failure) {
        return failure.Message();
    }
    return {};
}

// What ReadFile makes of a path: the bytes read, "refused: " and the message shown to the user, or
// "failed: " and the message of an unexpected failure. Read in a forked child, so that a read that
// blocks or never ends fails the test after a few seconds instead of hanging it.
std::string ReadOutcome(const QString &path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QString outcome;
        try {
            outcome = QString::number(AssistantImages::ReadFile(path).size()) + QStringLiteral(" bytes");
        } catch (const AssistantException &refused) {
            outcome = QStringLiteral("refused: ") + refused.Message();
        } catch (const Tarnwick::Core::Error &failure) {
            outcome = QStringLiteral("failed: ") + failure.Message();
        }
        const QByteArray text = outcome.toUtf8();
        [[maybe_unused]] const ssize_t written = ::write(channel[1], text.constData(), text.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    pollfd ready{channel[0], POLLIN, 0};
    QByteArray text;
    if (::poll(&ready, 1, 5000) == 1) {
        char buffer[512];
        for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, got);
    } else {
        ::kill(child, SIGKILL);
        text = "still reading after 5 s";
    }
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return text.toStdString();
}

class AssistantImagesTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST_F(AssistantImagesTest, CheckAnswersTheFirstFailureOfTheFirstFailingImage)
{
    const QString notBase64 = QStringLiteral("An image's data is not base64.");
    struct Case
    {
        const char *name;
        std::optional<std::vector<AssistantImage>> images;
        QString failure;
    };
    const std::vector<Case> cases{
        {"absent", std::nullopt, {}},
        {"empty list", std::vector<AssistantImage>{}, {}},
        {"four", std::vector<AssistantImage>(4, Png()), {}},
        // The count is told before any image is looked at, bad ones included.
        {"five", std::vector<AssistantImage>(5, AssistantImage{QStringLiteral("image/bmp"), {}}),
         QStringLiteral("A question can carry up to 4 images; this one has 5.")},
        {"capitals", std::vector{AssistantImage{QStringLiteral("IMAGE/PNG"), QStringLiteral("AAAA")}}, {}},
        {"all four types",
         std::vector{AssistantImage{QStringLiteral("image/jpeg"), QStringLiteral("AAAA")},
                     AssistantImage{QStringLiteral("image/gif"), QStringLiteral("AAAA")},
                     AssistantImage{QStringLiteral("image/webp"), QStringLiteral("AAAA")}},
         {}},
        {"bmp", std::vector{Png(), AssistantImage{QStringLiteral("image/bmp"), QStringLiteral("AAAA")}},
         QStringLiteral("An image must be a PNG, JPEG, GIF or WebP, not image/bmp.")},
        {"no type", std::vector{AssistantImage{QString(), QStringLiteral("AAAA")}},
         QStringLiteral("An image must be a PNG, JPEG, GIF or WebP, not .")},
        // The type is tested before the data.
        {"bad type and data", std::vector{AssistantImage{QStringLiteral("text/plain"), QStringLiteral("!")}},
         QStringLiteral("An image must be a PNG, JPEG, GIF or WebP, not text/plain.")},
        {"blank data", std::vector{Png(QStringLiteral("  "))}, notBase64},
        {"missing padding", std::vector{Png(QStringLiteral("AAA"))}, notBase64},
        {"url alphabet", std::vector{Png(QStringLiteral("AA-_"))}, notBase64},
        {"padding inside", std::vector{Png(QStringLiteral("AA==AAAA"))}, notBase64},
        {"three pads", std::vector{Png(QStringLiteral("A==="))}, notBase64},
        {"line breaks and blanks", std::vector{Png(QStringLiteral("AAAA\r\nAA A=\t"))}, {}},
        {"exactly 4,000,000 bytes", std::vector{Png(DataOf(4'000'000))}, {}},
        {"4,000,001 bytes", std::vector{Png(DataOf(4'000'001))},
         QStringLiteral("An image can be up to 4 MB; this one is 4 MB.")},
        {"5,250,000 bytes", std::vector{Png(DataOf(5'250'000))},
         QStringLiteral("An image can be up to 4 MB; this one is 5.3 MB.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf(c.images), c.failure);
    }
}

TEST_F(AssistantImagesTest, ReadFileReadsRegularFilesOnlyAndNoMoreThanTheChecksNeed)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());
    QFile shot(folder.filePath(QStringLiteral("shot.png")));
    ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
    shot.write("\x89PNG\r\n\x1a\n", 8);
    shot.close();
    QFile huge(folder.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(10'000'000));
    huge.close();
    ASSERT_TRUE(QFile::link(shot.fileName(), folder.filePath(QStringLiteral("link.png"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder.filePath(QStringLiteral("zero.png"))));
    ASSERT_TRUE(folder.mkdir(QStringLiteral("folder.png")));
    ASSERT_TRUE(
        QFile::link(folder.filePath(QStringLiteral("removed.png")), folder.filePath(QStringLiteral("gone.png"))));

    const std::vector<std::pair<QString, std::string>> cases{
        {QStringLiteral("shot.png"), "8 bytes"},
        {QStringLiteral("link.png"), "8 bytes"},
        {QStringLiteral("huge.png"), "4000001 bytes"},
        // Opening a pipe waits for a writer; a device reports no size and never ends.
        {QStringLiteral("pipe.png"), "refused: pipe.png is not a regular file."},
        {QStringLiteral("zero.png"), "refused: zero.png is not a regular file."},
        {QStringLiteral("folder.png"), "refused: folder.png is not a regular file."},
        {QStringLiteral("missing.png"), "refused: The image missing.png could not be read: No such file or directory"},
        {QStringLiteral("gone.png"), "refused: The image gone.png could not be read: No such file or directory"},
    };
    for (const auto &[name, outcome] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ReadOutcome(folder.filePath(name)), outcome);
    }
}

TEST_F(AssistantImagesTest, BytesOfCountsFromLengthAndPadding)
{
    EXPECT_EQ(AssistantImages::BytesOf(QStringLiteral("AAAA")), 3);
    EXPECT_EQ(AssistantImages::BytesOf(QStringLiteral("AAA=")), 2);
    EXPECT_EQ(AssistantImages::BytesOf(QStringLiteral("AA==")), 1);
    EXPECT_EQ(AssistantImages::BytesOf(QString()), 0);
}

TEST_F(AssistantImagesTest, MegabytesUseTheUsersDecimalMark)
{
    EXPECT_EQ(AssistantImages::Megabytes(1'250'000), QStringLiteral("1.3"));
    EXPECT_EQ(AssistantImages::Megabytes(1'000'000), QStringLiteral("1"));
    EXPECT_EQ(AssistantImages::Megabytes(1'049'999), QStringLiteral("1"));
    EXPECT_EQ(AssistantImages::Megabytes(12'340'000'000), QStringLiteral("12340"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(AssistantImages::Megabytes(1'250'000), QStringLiteral("1,3"));
}

TEST(AssistantReply, CutAndActionsFollowTheProvidersExactWords)
{
    AssistantReply reply;
    EXPECT_FALSE(reply.WasCut());
    reply.StopReason = QStringLiteral("MAX_TOKENS");
    EXPECT_FALSE(reply.WasCut());
    reply.StopReason = QStringLiteral("max_tokens");
    EXPECT_TRUE(reply.WasCut());
    reply.StopReason = QStringLiteral("length");
    EXPECT_TRUE(reply.WasCut());
    EXPECT_FALSE(reply.NeedsActions());
    reply.Calls = std::vector<AssistantCall>{};
    EXPECT_FALSE(reply.NeedsActions());
    reply.Calls->push_back(AssistantCall{QStringLiteral("1"), QStringLiteral("list_secrets"), {}});
    EXPECT_TRUE(reply.NeedsActions());
}
