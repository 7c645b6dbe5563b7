#include "RegionNames.h"

#include <QHash>

namespace Tarnwick::Desktop {

namespace {

struct Region
{
    const char *Id;
    const char *Name;
};

const QHash<QString, QString> &Table()
{
    static const QHash<QString, QString> table = [] {
        static const Region regions[] = {
            {"australiacentral", "Australia Central"},
            {"australiacentral2", "Australia Central 2"},
            {"australiaeast", "Australia East"},
            {"australiasoutheast", "Australia Southeast"},
            {"austriaeast", "Austria East"},
            {"belgiumcentral", "Belgium Central"},
            {"brazilsouth", "Brazil South"},
            {"brazilsoutheast", "Brazil Southeast"},
            {"canadacentral", "Canada Central"},
            {"canadaeast", "Canada East"},
            {"centralindia", "Central India"},
            {"centralus", "Central US"},
            {"chilecentral", "Chile Central"},
            {"denmarkeast", "Denmark East"},
            {"eastasia", "East Asia"},
            {"eastus", "East US"},
            {"eastus2", "East US 2"},
            {"francecentral", "France Central"},
            {"francesouth", "France South"},
            {"germanynorth", "Germany North"},
            {"germanywestcentral", "Germany West Central"},
            {"global", "Global"},
            {"indonesiacentral", "Indonesia Central"},
            {"israelcentral", "Israel Central"},
            {"italynorth", "Italy North"},
            {"japaneast", "Japan East"},
            {"japanwest", "Japan West"},
            {"jioindiacentral", "Jio India Central"},
            {"jioindiawest", "Jio India West"},
            {"koreacentral", "Korea Central"},
            {"koreasouth", "Korea South"},
            {"malaysiawest", "Malaysia West"},
            {"mexicocentral", "Mexico Central"},
            {"newzealandnorth", "New Zealand North"},
            {"northcentralus", "North Central US"},
            {"northeurope", "North Europe"},
            {"norwayeast", "Norway East"},
            {"norwaywest", "Norway West"},
            {"polandcentral", "Poland Central"},
            {"qatarcentral", "Qatar Central"},
            {"southafricanorth", "South Africa North"},
            {"southafricawest", "South Africa West"},
            {"southcentralus", "South Central US"},
            {"southeastasia", "Southeast Asia"},
            {"southindia", "South India"},
            {"spaincentral", "Spain Central"},
            {"swedencentral", "Sweden Central"},
            {"switzerlandnorth", "Switzerland North"},
            {"switzerlandwest", "Switzerland West"},
            {"uaecentral", "UAE Central"},
            {"uaenorth", "UAE North"},
            {"uksouth", "UK South"},
            {"ukwest", "UK West"},
            {"westcentralus", "West Central US"},
            {"westeurope", "West Europe"},
            {"westindia", "West India"},
            {"westus", "West US"},
            {"westus2", "West US 2"},
            {"westus3", "West US 3"},
        };
        QHash<QString, QString> built;
        for (const Region &region : regions)
            built.insert(QString::fromLatin1(region.Id), QString::fromLatin1(region.Name));
        return built;
    }();
    return table;
}

} // namespace

QString RegionNames::Label(const QString &name)
{
    QString key = name;
    key.remove(QLatin1Char(' '));
    // Ids are lower-case ASCII, so lower-casing the key is a case-blind lookup.
    const auto it = Table().constFind(key.toLower());
    return it == Table().constEnd() ? name : it.value();
}

int RegionNames::Count()
{
    return static_cast<int>(Table().size());
}

} // namespace Tarnwick::Desktop
