// The machine's speakers in the browser: a queue of the machine's 48 kHz stereo frames that the
// audio worklet plays (or, where there is no worklet, a ScriptProcessor on the page). It plays
// silence until the machine has sent the lead it asked for, and silence again when the queue
// runs dry; but for half a second at most once some has come (a machine whose lead has shrunk
// since it asked, when the browser let the sound start late, would never send that much). It
// counts what it was given (the page's test reads that) and what it played (which
// paces the machine).
'use strict';

const kSpeakerRateHz = 48000;

class SpeakerQueue {
  constructor() {
    this.chunks = [];
    this.offset = 0;  // into the first chunk, in samples
    this.queued = 0;  // frames
    this.startAfter = 0;
    this.started = false;
    this.waited = 0;  // frames of silence played with sound waiting, before the start
    this.played = 0;
    this.given = 0;
    this.peak = 0;
  }

  // Interleaved left, right samples (-1..1).
  push(samples) {
    this.chunks.push(samples);
    this.queued += samples.length / 2;
    this.given += samples.length / 2;
    let peak = this.peak;
    for (let i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    this.peak = peak;
  }

  fill(left, right) {
    let at = 0;
    if (!this.started && this.queued > 0) {
      this.waited += left.length;
      if (this.queued >= this.startAfter || this.waited >= kSpeakerRateHz / 2) this.started = true;
    }
    while (this.started && at < left.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const frames = Math.min(left.length - at, (chunk.length - this.offset) / 2);
      for (let i = 0; i < frames; ++i) {
        left[at + i] = chunk[this.offset + 2 * i];
        right[at + i] = chunk[this.offset + 2 * i + 1];
      }
      at += frames;
      this.offset += frames * 2;
      if (this.offset >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    left.fill(0, at);
    right.fill(0, at);
    this.queued -= at;
    this.played += at;
  }

  report() {
    return {played: this.played, given: this.given, peak: this.peak};
  }
}

if (typeof registerProcessor === 'function') {
  // About every 1,024 frames the page hears how far the sound has played.
  const kReportQuanta = 8;
  registerProcessor('ondascope-speakers', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = new SpeakerQueue();
      this.quanta = 0;
      this.port.onmessage = (event) => {
        const message = event.data;
        if (message.samples) this.queue.push(message.samples);
        if (message.startAfter !== undefined) this.queue.startAfter = message.startAfter;
      };
    }
    process(inputs, outputs) {
      const output = outputs[0];
      this.queue.fill(output[0], output[1] || new Float32Array(output[0].length));
      if (++this.quanta % kReportQuanta === 0) this.port.postMessage(this.queue.report());
      return true;
    }
  });
}
