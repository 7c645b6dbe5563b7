#include "VaultServiceFixture.h"

#include "Tarnwick.Core/Errors.h"

#include <QRegularExpression>

using namespace Tarnwick::Testing;
using namespace Tarnwick::Vault;

namespace {

class ValueDriftTest : public VaultServiceTest
{
};

TEST_F(ValueDriftTest, GroupsEqualValuesAcrossVaultsAndMarksEveryOtherState)
{
    world->AddVault("one")
        .Add("Shared", "x")
        .Add("Api", "k")
        .Add({.name = "Off", .value = "p", .enabled = false})
        .Add("Locked", "z")
        .FailReads("Locked", {403, "Caller is not authorized."})
        .Add({.name = "cert", .value = "c", .managed = true});
    world->AddVault("two").Add("shared", "y").Add("API", "k").Add("Off", "p").Add("Locked", "z");
    world->AddVault("three").Add("SHARED", "x").Add("Empty", QString());
    world->Vault("three").Add("Locked", "z");
    world->AddVault("four").Add("Empty", "");
    auto service = MakeService();

    const auto report = Await(service->GetValueDriftAsync({Ref("one"), Ref("two"), Ref("three")}, false));

    using C = ValueCell;
    const auto P = ValueState::Present;
    ASSERT_EQ(report.Rows().size(), 5u);
    EXPECT_EQ(report.Rows()[0].SecretName, "Api");
    EXPECT_EQ(report.Rows()[0].Cells, (std::vector<C>{{P, 0}, {P, 0}, {ValueState::Missing, -1}}));
    EXPECT_EQ(report.Rows()[1].SecretName, "Empty");
    EXPECT_EQ(report.Rows()[2].SecretName, "Locked");
    EXPECT_EQ(report.Rows()[2].Cells, (std::vector<C>{{ValueState::Unreadable, -1}, {P, 0}, {P, 0}}));
    EXPECT_FALSE(report.Rows()[2].HasDrift());
    EXPECT_EQ(report.Rows()[3].SecretName, "Off");
    EXPECT_EQ(report.Rows()[3].Cells, (std::vector<C>{{ValueState::Disabled, -1}, {P, 0}, {ValueState::Missing, -1}}));
    EXPECT_EQ(report.Rows()[4].SecretName, "Shared");
    EXPECT_EQ(report.Rows()[4].Cells, (std::vector<C>{{P, 0}, {P, 1}, {P, 0}}));
    EXPECT_EQ(
        report.Errors(),
        (std::vector<std::optional<QString>>{
            QStringLiteral("1 value(s) could not be read. Check you have Get permission on secrets in this vault."),
            std::nullopt, std::nullopt}));
    EXPECT_EQ(report.Vaults(), (std::vector<VaultReference>{Ref("one"), Ref("two"), Ref("three")}));
    // The disabled secret was known from the listing and never read; the certificate never listed.
    const auto &reads = world->Vault("one").readNames;
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "Off"), 0);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "cert"), 0);
    EXPECT_EQ(world->clientsMade, 3);

    // An empty value and one the vault does not hand back are the same value.
    const auto empty = Await(service->GetValueDriftAsync({Ref("three"), Ref("four")}, false));
    EXPECT_EQ(empty.Rows()[0].Cells, (std::vector<C>{{P, 0}, {P, 0}}));
}

TEST_F(ValueDriftTest, TwoComparisonsOfTheSameVaultsGiveTheSameCells)
{
    world->AddVault("one").Add("a", "1").Add("b", "2");
    world->AddVault("two").Add("a", "1").Add("b", "3");
    auto service = MakeService();
    const auto first = Await(service->GetValueDriftAsync({Ref("one"), Ref("two")}, false));
    const auto second = Await(service->GetValueDriftAsync({Ref("one"), Ref("two")}, false));
    EXPECT_EQ(first.Rows(), second.Rows());
}

TEST_F(ValueDriftTest, FailsAsAWholeWhenAVaultCannotBeListedOrAValueVanishes)
{
    world->latency = std::chrono::milliseconds(2);
    world->AddVault("one").Add("a", "1");
    world->AddVault("two").listFailure = FakeFailure{403, "No list permission."};
    world->AddVault("three").Add("a", "1").FailReads("a", {404, "A secret with (name/id) a was not found."});
    world->AddVault("four").Add("a", "1").FailReads("a", {FakeFailure::Other, "Sign in to Tarnwick first."});
    auto service = MakeService();

    EXPECT_EQ(StatusOf(FailureOf(service->GetValueDriftAsync({Ref("one"), Ref("two"), Ref("three")}, false))), 403);
    EXPECT_EQ(StatusOf(FailureOf(service->GetValueDriftAsync({Ref("one"), Ref("three")}, false))), 404);
    EXPECT_THROW(Await(service->GetValueDriftAsync({Ref("four")}, false)), Tarnwick::Core::Error);
    EXPECT_EQ(world->inFlight, 0);
}

TEST_F(ValueDriftTest, ReadsAtMostFourValuesPerVaultWithVaultsInParallel)
{
    world->latency = std::chrono::milliseconds(10);
    for (const char *name : {"one", "two", "three"}) {
        auto &vault = world->AddVault(name);
        for (int i = 0; i < 16; ++i)
            vault.Add(QStringLiteral("s%1").arg(i), "v");
        vault.Add({.name = "off", .enabled = false});
    }
    auto service = MakeService();
    Await(service->GetValueDriftAsync({Ref("one"), Ref("two"), Ref("three")}, false));
    for (const char *name : {"one", "two", "three"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(world->Vault(name).highWater, 4);
        EXPECT_EQ(world->Vault(name).readRequests, 16);
    }
    EXPECT_EQ(world->highWater, 12);
}

TEST_F(ValueDriftTest, OutlivesTheServiceObjectAndStopsWhenCancelled)
{
    world->latency = std::chrono::milliseconds(5);
    for (const char *name : {"one", "two"}) {
        auto &vault = world->AddVault(name);
        for (int i = 0; i < 8; ++i)
            vault.Add(QStringLiteral("s%1").arg(i), "v");
    }
    // The application drops its service as soon as it has started an operation.
    auto service = MakeService();
    auto task = service->GetValueDriftAsync({Ref("one"), Ref("two")}, false);
    service.reset();
    EXPECT_EQ(Await(std::move(task)).Rows().size(), 8u);

    world->Vault("one").readLatency = world->Vault("two").readLatency = std::chrono::seconds(30);
    service = MakeService();
    std::stop_source stop;
    auto canceled = service->GetValueDriftAsync({Ref("one"), Ref("two")}, false, stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return world->inFlight == 8; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(canceled)), Tarnwick::Core::OperationCanceled);
    EXPECT_EQ(world->inFlight, 0);
}

TEST_F(ValueDriftTest, CertificateBackedSecretsTakePartOnlyWhenAsked)
{
    world->AddVault("one").Add({.name = "tls", .value = "c", .contentType = QStringLiteral("application/x-pem-file")});
    auto service = MakeService();
    EXPECT_TRUE(Await(service->GetValueDriftAsync({Ref("one")}, false)).Rows().empty());
    EXPECT_EQ(Await(service->GetValueDriftAsync({Ref("one")}, true)).Rows().size(), 1u);
}

class SecretStateTest : public VaultServiceTest
{
};

TEST_F(SecretStateTest, ReadsTheSecretOnceInEveryVault)
{
    world->AddVault("src").Add("Db", "x");
    world->AddVault("same").Add("DB", "x");
    world->AddVault("other").Add("db", "y");
    world->AddVault("none");
    world->AddVault("off").Add({.name = "db", .enabled = false});
    world->AddVault("locked").Add("db", "x").FailReads("db", {403, "Not allowed."});
    // A certificate's secret takes no part in the letters, whatever its value; its error says why.
    world->AddVault("cert").Add({.name = "db", .value = "y", .managed = true});
    world->AddVault("pem").Add({.name = "db", .value = "z", .contentType = QStringLiteral("Application/X-PEM-File")});
    auto service = MakeService();

    const auto report = Await(service->GetSecretStateAsync(
        {Ref("src"), Ref("cert"), Ref("same"), Ref("pem"), Ref("other"), Ref("none"), Ref("off"), Ref("locked")},
        "dB"));

    ASSERT_EQ(report.Rows().size(), 1u);
    EXPECT_EQ(report.Rows()[0].SecretName, "dB");
    EXPECT_EQ(report.Rows()[0].Cells, (std::vector<ValueCell>{{ValueState::Present, 0},
                                                              {ValueState::Unreadable, -1},
                                                              {ValueState::Present, 0},
                                                              {ValueState::Unreadable, -1},
                                                              {ValueState::Present, 1},
                                                              {ValueState::Missing, -1},
                                                              {ValueState::Disabled, -1},
                                                              {ValueState::Unreadable, -1}}));
    std::vector<std::optional<QString>> errors(8);
    errors[1] = "dB belongs to a certificate in cert; it is not written over.";
    errors[3] = "dB belongs to a certificate in pem; it is not written over.";
    EXPECT_EQ(report.Errors(), errors);
    EXPECT_EQ(world->TotalReadRequests(), 8);
    EXPECT_EQ(world->Vault("src").listRequests, 0);
}

TEST_F(SecretStateTest, ANameNoVaultHoldsGivesNoRowAndOtherFailuresFailTheCall)
{
    world->AddVault("one");
    world->AddVault("two");
    world->AddVault("three").Add("x", "1").FailReads("x", {500, "Service unavailable."});
    auto service = MakeService();

    const auto report = Await(service->GetSecretStateAsync({Ref("one"), Ref("two")}, "x"));
    EXPECT_TRUE(report.Rows().empty());
    EXPECT_EQ(report.Vaults().size(), 2u);
    EXPECT_EQ(report.Errors(), std::vector<std::optional<QString>>(2));

    EXPECT_EQ(StatusOf(FailureOf(service->GetSecretStateAsync({Ref("one"), Ref("three")}, "x"))), 500);
}

class NameDriftTest : public VaultServiceTest
{
};

TEST_F(NameDriftTest, ComparesTheListedNamesAndFailsWhenAVaultCannotBeListed)
{
    world->AddVault("one").Add("Api", "1").Add({.name = "cert", .managed = true});
    world->AddVault("two").Add("API", "2").Add("extra", "3");
    world->AddVault("bad").listFailure = FakeFailure{404, "Vault not found."};
    auto service = MakeService();

    const auto report = Await(service->GetNameDriftAsync({Ref("one"), Ref("two")}, false));
    ASSERT_EQ(report.Rows().size(), 2u);
    EXPECT_EQ(report.Rows()[0], (NameDriftRow{"Api", {true, true}}));
    EXPECT_EQ(report.Rows()[1], (NameDriftRow{"extra", {false, true}}));
    EXPECT_EQ(world->TotalReadRequests(), 0);

    EXPECT_EQ(StatusOf(FailureOf(service->GetNameDriftAsync({Ref("one"), Ref("bad")}, false))), 404);
}

TEST(ComparisonKeyTest, FingerprintsAreKeyedUpperCaseHexAndTheKeyCanBeWiped)
{
    ComparisonKey key;
    ComparisonKey other;
    const QString fingerprint = key.Fingerprint("value");
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{64}$").match(fingerprint).hasMatch());
    EXPECT_EQ(key.Fingerprint("value"), fingerprint);
    EXPECT_NE(key.Fingerprint("Value"), fingerprint);
    EXPECT_NE(other.Fingerprint("value"), fingerprint);
    EXPECT_EQ(key.Fingerprint(QString()), key.Fingerprint(QStringLiteral("")));
    EXPECT_NE(key.Bytes(), other.Bytes());

    key.Wipe();
    EXPECT_EQ(key.Bytes(), (std::array<unsigned char, ComparisonKey::Size>{}));
}

} // namespace
