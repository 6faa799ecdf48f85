// Number helpers of the chart side panel.
#pragma once

// Average trade price from a volume and an amount, brought to the scale of
// `reference` (a factor of 10 at a time, into 0.5 to 5 times the reference).
// Returns the reference when the inputs cannot give a price.
float AveragePriceFromAmount(float volume, float amount, float reference);
