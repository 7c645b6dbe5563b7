#pragma once

namespace Tarnwick::Desktop {

// Numbers the loads of one screen so that only the newest one applies its result. A screen's
// loads go through ScreenViewModel::Load, which takes the number before its first co_await and
// applies nothing once the number has moved on.
//
// A clear calls Next() too and ends the busy flag itself, since the load it superseded no
// longer will. A superseded load is not cancelled; its result is dropped.
class LoadGeneration
{
public:
    int Next() { return ++m_value; }
    bool Is(int generation) const { return m_value == generation; }
    int Value() const { return m_value; }

private:
    int m_value = 0;
};

} // namespace Tarnwick::Desktop
