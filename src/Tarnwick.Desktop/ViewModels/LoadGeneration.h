#pragma once

namespace Tarnwick::Desktop {

// Numbers the loads of one list so that only the newest one applies its result.
//
//   const int generation = m_generation.Next();   // before the first co_await
//   SetIsBusy(true);
//   auto rows = co_await ...;
//   if (!self || !self->m_generation.Is(generation)) co_return;   // superseded: drop it all
//   apply rows, texts, failures; SetIsBusy(false);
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
