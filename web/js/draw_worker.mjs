// A drawing worker: draws the rows it is given of a compiled scene file and
// sends each row's cells as soon as it is drawn. More rows of the same
// picture may follow; a newer picture replaces the one under way between
// two rows.
import { instantiate, loadScene, drawRow } from './module.mjs';

let instance = null;
let current = null;  // the picture being drawn: { job, rows }
let running = false;

// Lets messages (more rows, a newer picture) in between two rows. A message
// port, not a timer: timers in a loop are held back to 4 ms each.
const channel = new MessageChannel();
let wake = null;
channel.port1.onmessage = () => { const w = wake; wake = null; w(); };
function pause() {
  return new Promise((resolve) => { wake = resolve; channel.port2.postMessage(0); });
}

async function run() {
  running = true;
  while (current && current.rows.length) {
    const work = current;
    const r = work.rows.shift();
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
    // The page has checked the file: the viewer draws it.
    loadScene(instance, message.bytes, '');
    current = { job: message.job, rows: [...message.rows] };
    if (!running) run();
  } else if (message.type === 'rows') {
    if (!current || current.job !== message.job) return;
    current.rows.push(...message.rows);
    if (!running) run();
  } else if (message.type === 'stop') {
    current = null;
  }
};
