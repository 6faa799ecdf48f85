// Generates the golden values the formula tests compare the built-ins
// against, with an outside technical-analysis package. Run once by hand; the
// CSV files it writes are committed, so the tests need no network.
//
//   mkdir -p /tmp/golden && cd /tmp/golden && npm init -y && npm install technicalindicators@3.1.0
//   NODE_PATH=/tmp/golden/node_modules node tests/formula/data/make_golden.js tests/formula/data
//
// Prices are raw integers (price divisor 100), as the bar files hold them.
'use strict';
const fs = require('fs');
const path = require('path');
const ti = require('technicalindicators');

const outDir = process.argv[2] || '.';

// A deterministic random walk around 3500.00.
function walk(n) {
  let x = 20261214;
  const rnd = (m) => {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    return (x >>> 8) % m;
  };
  const bars = [];
  let price = 350000;
  for (let i = 0; i < n; ++i) {
    price = Math.max(1000, price + rnd(2001) - 1000);
    const open = price + rnd(801) - 400;
    const high = Math.max(open, price) + rnd(300) + 1;
    const low = Math.min(open, price) - rnd(300) - 1;
    bars.push({open, high, low, close: price, volume: 1000 + rnd(5000)});
  }
  return bars;
}

// A steady rise: highs one point higher each bar, a half-point range.
function rising(n) {
  const bars = [];
  for (let i = 0; i < n; ++i) {
    const high = 100000 + 100 * i;
    bars.push({open: high - 40, high, low: high - 50, close: high - 10, volume: 1000});
  }
  return bars;
}

// Pads a shorter output so that its last value lines up with the last bar.
function align(values, n) {
  return Array(n - values.length).fill('').concat(values);
}

// Mean absolute deviation, written from the textbook definition.
function meanAbsDev(values, period) {
  return values.map((_, i) => {
    if (i + 1 < period) return '';
    const w = values.slice(i + 1 - period, i + 1);
    const mean = w.reduce((a, b) => a + b, 0) / period;
    return w.reduce((a, b) => a + Math.abs(b - mean), 0) / period;
  });
}

function writeCsv(file, columns) {
  const names = Object.keys(columns);
  const n = columns[names[0]].length;
  const lines = [names.join(',')];
  for (let i = 0; i < n; ++i) {
    lines.push(names.map((k) => (columns[k][i] === '' ? '' : String(columns[k][i]))).join(','));
  }
  fs.writeFileSync(path.join(outDir, file), lines.join('\n') + '\n');
}

function randomWalkFile() {
  const n = 2000;
  const bars = walk(n);
  const c = bars.map((b) => b.close / 100);
  const h = bars.map((b) => b.high / 100);
  const l = bars.map((b) => b.low / 100);
  const sma = (p, v = c) => align(ti.SMA.calculate({period: p, values: v}), n);
  const ema = (p, v = c) => align(ti.EMA.calculate({period: p, values: v}), v.length);
  const macd = ti.MACD.calculate({values: c, fastPeriod: 12, slowPeriod: 26, signalPeriod: 9,
                                  SimpleMAOscillator: false, SimpleMASignal: false});
  const stoch = ti.Stochastic.calculate({high: h, low: l, close: c, period: 9, signalPeriod: 3});
  const rawK = stoch.map((s) => s.k);
  const kdjK = ti.EMA.calculate({period: 5, values: rawK});  // smoothing 1/3
  const kdjD = ti.EMA.calculate({period: 5, values: kdjK});
  // RSI from the package's unrounded average gain and loss.
  const rsi = (p) => {
    const gain = ti.AverageGain.calculate({period: p, values: c});
    const loss = ti.AverageLoss.calculate({period: p, values: c});
    return align(gain.map((g, i) => 100 * g / (g + loss[i])), n);
  };
  const boll = ti.BollingerBands.calculate({period: 20, stdDev: 2, values: c});
  writeCsv('golden_walk.csv', {
    open: bars.map((b) => b.open), high: bars.map((b) => b.high), low: bars.map((b) => b.low),
    close: bars.map((b) => b.close), volume: bars.map((b) => b.volume),
    sma5: sma(5), sma20: sma(20), wma10: align(ti.WMA.calculate({period: 10, values: c}), n),
    hhv9: align(ti.Highest.calculate({period: 9, values: h}), n),
    llv9: align(ti.Lowest.calculate({period: 9, values: l}), n),
    sum10: align(ti.Sum.calculate({period: 10, values: c}), n),
    sd20: align(ti.SD.calculate({period: 20, values: c}), n),
    avedev20: meanAbsDev(c, 20),
    ema12: ema(12), ema26: ema(26),
    macd: align(macd.map((m) => m.MACD), n),
    macd_signal: align(macd.map((m) => (m.signal === undefined ? '' : m.signal)), n),
    macd_hist: align(macd.map((m) => (m.histogram === undefined ? '' : m.histogram)), n),
    stoch_k9: align(rawK, n), kdj_k: align(kdjK, n), kdj_d: align(kdjD, n),
    rsi6: rsi(6), rsi12: rsi(12), rsi24: rsi(24),
    boll_mid: align(boll.map((b) => b.middle), n), boll_up: align(boll.map((b) => b.upper), n),
    boll_low: align(boll.map((b) => b.lower), n),
  });
}

function risingFile() {
  const n = 300;
  const bars = rising(n);
  const psar = ti.PSAR.calculate({high: bars.map((b) => b.high / 100), low: bars.map((b) => b.low / 100),
                                  step: 0.02, max: 0.2});
  writeCsv('golden_rising.csv', {
    open: bars.map((b) => b.open), high: bars.map((b) => b.high), low: bars.map((b) => b.low),
    close: bars.map((b) => b.close), volume: bars.map((b) => b.volume), psar: align(psar, n),
  });
}

randomWalkFile();
risingFile();
