'use strict';
// The speaker's samples on their way to the sound card, on the browser's audio thread.
//
// The machine renders the speaker (the band-limited renderer every host shares) and posts the
// samples here at every step of its pacer. The queue is kept short, as the window's is, because
// everything in it is delay between a port write and the sound:
// - when it runs dry the output holds the last level and counts an underrun, consuming nothing,
//   so the queue refills;
// - while the fullest it ever gets low stays above one quantum plus a margin, the slack is taken
//   out: all at once where the sound is flat (the speaker is silent), otherwise a few samples per
//   quantum;
// - past its high-water mark (emulated time ran ahead in a burst) the oldest samples are dropped
//   down to the target at once.
// A page's timers are coarser than a desktop thread's, so the margins are wider than the
// window's: a step may come a few milliseconds late.

const QUANTUM = 128;           // the samples the browser asks for at a time
const WATCH_QUANTA = 64;       // quanta over which the lowest level is watched
const SKIP_PER_QUANTUM = 2;    // samples skipped per quantum while taking slack out of sound
const FLAT_DISTANCE = 4 / 32768;
const REPORT_QUANTA = 100;     // how often the figures go back to the page

class SpeakerQueue extends AudioWorkletProcessor {
  constructor() {
    super();
    const step = Math.round(sampleRate / 500);  // the pacer's 2 ms
    this.ring = new Float32Array(Math.round(sampleRate / 10) + 1);
    this.read = 0;
    this.write = 0;
    this.target = QUANTUM + 4 * step;
    this.highWater = 2 * this.target;
    this.margin = 2 * step;
    this.last = 0;
    this.started = false;
    this.lowest = Infinity;
    this.watched = 0;
    this.slack = 0;
    this.underruns = 0;
    this.levelSum = 0;
    this.pops = 0;
    this.sinceReport = 0;
    this.port.onmessage = (event) => this.push(event.data);
  }

  used() {
    return (this.write + this.ring.length - this.read) % this.ring.length;
  }

  push(samples) {
    const free = this.ring.length - 1 - this.used();
    const n = Math.min(samples.length, free);
    for (let i = 0; i < n; i++) this.ring[(this.write + i) % this.ring.length] = samples[i] / 32768;
    this.write = (this.write + n) % this.ring.length;
    this.started = true;
  }

  takeOutSlack(level, count) {
    this.lowest = Math.min(this.lowest, level);
    if (++this.watched >= WATCH_QUANTA) {
      const keep = count + this.margin;
      this.slack = this.lowest > keep ? this.lowest - keep : 0;
      this.lowest = Infinity;
      this.watched = 0;
    }
    let skip = Math.min(this.slack, level - count);
    for (let i = 0; i < skip; i++) {
      if (Math.abs(this.ring[(this.read + i) % this.ring.length] - this.last) > FLAT_DISTANCE) {
        skip = Math.min(skip, SKIP_PER_QUANTUM);
        break;
      }
    }
    this.read = (this.read + skip) % this.ring.length;
    this.slack -= skip;
    return level - skip;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const count = out.length;
    let level = this.used();
    if (level > this.highWater && level > this.target) {
      const skip = level - Math.max(this.target, count);
      this.read = (this.read + skip) % this.ring.length;
      level -= skip;
    }
    if (level < count) {
      out.fill(this.last);
      if (this.started) this.underruns++;
      this.lowest = 0;
    } else {
      level = this.takeOutSlack(level, count);
      for (let i = 0; i < count; i++) out[i] = this.ring[(this.read + i) % this.ring.length];
      this.last = out[count - 1];
      this.read = (this.read + count) % this.ring.length;
      this.levelSum += level;
      this.pops++;
    }
    if (++this.sinceReport >= REPORT_QUANTA) {
      this.sinceReport = 0;
      this.port.postMessage({ underruns: this.underruns, meanLevel: this.pops ? this.levelSum / this.pops : 0 });
    }
    return true;
  }
}

registerProcessor('prism-speaker', SpeakerQueue);
