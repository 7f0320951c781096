// The drawing workers: each draws its share of the rows of a picture, with
// its own instance of the viewer, and hands every row over as it is done.
import { SCREEN_HEIGHT } from './module.mjs';

// More workers than rows would have nothing to do.
const MAX_WORKERS = SCREEN_HEIGHT;

export function defaultWorkerCount() {
  return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, MAX_WORKERS));
}

// Starts `count` workers on the compiled module; resolves once all can draw.
export async function startWorkers(wasmModule, count, onRow) {
  const pool = { workers: [], job: 0, onRow, pending: 0, onDone: null };
  const ready = [];
  for (let i = 0; i < Math.min(Math.max(1, count), MAX_WORKERS); i++) {
    const worker = new Worker(new URL('./draw_worker.mjs', import.meta.url), { type: 'module' });
    ready.push(new Promise((resolve, reject) => {
      worker.onerror = (event) => reject(new Error(`drawing worker: ${event.message}`));
      worker.onmessage = (event) => {
        if (event.data.type === 'ready') {
          worker.onmessage = (e) => receive(pool, e.data);
          resolve();
        }
      };
    }));
    worker.postMessage({ type: 'init', module: wasmModule });
    pool.workers.push(worker);
  }
  await Promise.all(ready);
  return pool;
}

function receive(pool, message) {
  if (message.job !== pool.job) return;  // from a drawing since replaced
  if (message.type === 'row') {
    pool.onRow(message.row, message.cells);
  } else if (message.type === 'done') {
    if (--pool.pending === 0 && pool.onDone) pool.onDone();
  }
}

// Which rows each worker draws: every n-th row, so that heavy parts of the
// picture spread over all of them. Rays that depend on the rays before them
// are drawn by the first worker alone, every row in order.
export function shareRows(workers, orderDependent) {
  const shares = Array.from({ length: workers }, () => []);
  for (let r = 0; r < SCREEN_HEIGHT; r++) shares[orderDependent ? 0 : r % workers].push(r);
  return shares;
}

// Draws a compiled scene file, replacing any drawing under way; onDone is
// called when every row has been handed over.
export function draw(pool, bytes, orderDependent, onDone) {
  const job = ++pool.job;
  const shares = shareRows(pool.workers.length, orderDependent);
  pool.onDone = onDone;
  pool.pending = 0;
  pool.workers.forEach((worker, i) => {
    if (shares[i].length === 0) {
      worker.postMessage({ type: 'stop' });
      return;
    }
    pool.pending++;
    worker.postMessage({ type: 'draw', job, bytes, rows: shares[i] });
  });
  return job;
}

// Stops every drawing under way.
export function stopDrawing(pool) {
  pool.job++;
  pool.onDone = null;
  for (const worker of pool.workers) worker.postMessage({ type: 'stop' });
}
