#pragma once

#include <QString>

namespace Tarnwick::Desktop {

// Display names of Azure regions.
class RegionNames
{
public:
    // The display name of a region id or display name (spaces and case do not matter); a
    // name the table does not hold comes back exactly as given, and so does a null text.
    static QString Label(const QString &name);
    static int Count();
};

} // namespace Tarnwick::Desktop
