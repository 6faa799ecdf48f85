// Which recursions may resume a live update from a value an earlier pass
// kept: only those whose arguments depend on nothing but the bars up to the
// current one and the indicator's parameters (no bar count, clock, other
// instrument, own earlier results or statement that does). Decided once per
// compilation.
#pragma once

class CVxIndex;

// Gives every such EMA, SMA and DMA call of the indicator's statements an
// empty resume point, and every other call none.
void MarkResumableCalls(CVxIndex* indicator);
