// A drawing worker: draws the rows it is given of a compiled scene file and
// sends each row's cells as soon as it is drawn. A newer job replaces the
// one under way between two rows.
import { instantiate, loadScene, drawRow } from './module.mjs';

let instance = null;
let current = null;  // the job being drawn: { job, rows, next }
let running = false;

// Lets messages (a newer job) in between two rows. A message port, not a
// timer: timers in a loop are held back to 4 ms each.
const channel = new MessageChannel();
let wake = null;
channel.port1.onmessage = () => { const w = wake; wake = null; w(); };
function pause() {
  return new Promise((resolve) => { wake = resolve; channel.port2.postMessage(0); });
}

async function run() {
  running = true;
  while (current) {
    const work = current;
    if (work.next >= work.rows.length) {
      postMessage({ type: 'done', job: work.job });
      current = null;
      break;
    }
    const r = work.rows[work.next++];
    const cells = drawRow(instance, r);
    postMessage({ type: 'row', job: work.job, row: r, cells }, [cells.buffer]);
    await pause();
  }
  running = false;
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'init') {
    instance = await instantiate(message.module);
    postMessage({ type: 'ready' });
  } else if (message.type === 'draw') {
    const loaded = loadScene(instance, message.bytes, '');
    current = loaded.ok ? { job: message.job, rows: message.rows, next: 0 } : null;
    if (!loaded.ok) postMessage({ type: 'done', job: message.job });
    if (current && !running) run();
  } else if (message.type === 'stop') {
    current = null;
  }
};
