// The drawing workers: each draws its share of the rows of a picture, with
// its own instance of the viewer, and hands every row over as it is done.
// The rows are handed out as the workers finish the ones they have, so that
// a few heavy rows (rays that graze and run long) do not hold the picture
// up on one worker while the others wait.
import { SCREEN_HEIGHT } from './module.mjs';

// More workers than rows would have nothing to do.
const MAX_WORKERS = SCREEN_HEIGHT;

// Rows a worker holds at a time: one to draw and one to start on while the
// next is on its way.
const ROWS_AHEAD = 2;

// Starts `count` workers on the compiled module, at least one and at most
// MAX_WORKERS; resolves once all can draw.
export async function startWorkers(wasmModule, count, onRow) {
  const pool = { workers: [], job: 0, onRow, onDone: null, nextRow: 0, rowsIn: 0, inOrder: false };
  const ready = [];
  for (let i = 0; i < Math.min(Math.max(1, count), MAX_WORKERS); i++) {
    const worker = new Worker(new URL('./draw_worker.mjs', import.meta.url), { type: 'module' });
    ready.push(new Promise((resolve, reject) => {
      worker.onerror = (event) => reject(new Error(`drawing worker: ${event.message}`));
      worker.onmessage = (event) => {
        if (event.data.type === 'ready') {
          worker.onmessage = (e) => receive(pool, worker, e.data);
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

// The next `count` rows not yet handed out.
function takeRows(pool, count) {
  const rows = [];
  while (rows.length < count && pool.nextRow < SCREEN_HEIGHT) rows.push(pool.nextRow++);
  return rows;
}

function receive(pool, worker, message) {
  if (message.type !== 'row' || message.job !== pool.job) return;  // from a drawing since replaced
  if (!pool.inOrder) {
    const rows = takeRows(pool, 1);
    if (rows.length) worker.postMessage({ type: 'rows', job: pool.job, rows });
  }
  pool.onRow(message.row, message.cells);
  if (++pool.rowsIn === SCREEN_HEIGHT && pool.onDone) pool.onDone();
}

// Draws a compiled scene file, replacing any drawing under way; onDone is
// called when every row has been handed over. Rays that depend on the rays
// before them are drawn by the first worker alone, every row in order.
export function draw(pool, bytes, orderDependent, onDone) {
  const job = ++pool.job;
  pool.onDone = onDone;
  pool.nextRow = 0;
  pool.rowsIn = 0;
  pool.inOrder = orderDependent;
  pool.workers.forEach((worker, i) => {
    const rows = orderDependent ? (i === 0 ? takeRows(pool, SCREEN_HEIGHT) : []) : takeRows(pool, ROWS_AHEAD);
    worker.postMessage(rows.length ? { type: 'draw', job, bytes, rows } : { type: 'stop' });
  });
}
