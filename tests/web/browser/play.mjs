// Plays on the web page in Debian's chromium, by real mouse drags and clicks: a short
// game against the engine (its replies checked by another engine's move list), the
// promotion choice, a PGN with a promotion and en passant stepped through, and a bad FEN.
// Exit 77 (skipped) only where chromium cannot run at all.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const SKIP = 77;
const tolvak = process.env.TOLVAK;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const screenshot = process.env.SCREENSHOT || '';
const oracle = ['/usr/games/stockfish', '/usr/bin/stockfish'].find((p) => existsSync(p));

function fail(text) {
  console.error('FAIL: ' + text);
  process.exitCode = 1;
  throw new Error(text);
}
function check(ok, text) {
  if (!ok) fail(text);
  console.log('ok: ' + text);
}

let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch (e) {
  console.error('browser test: puppeteer-core is not installed (npm ci in tests/web/browser): ' + e.message);
  process.exit(1);
}
if (!existsSync(chromium)) {
  console.log('SKIP: no chromium at ' + chromium);
  process.exit(SKIP);
}
if (!tolvak) fail('TOLVAK (the program) is not set');

// The legal moves after `moves` from the start, by the other engine's move counter.
function oracleMoves(moves) {
  if (!oracle) return null;
  const input = `position startpos moves ${moves.join(' ')}\ngo perft 1\nquit\n`;
  const out = execFileSync(oracle, [], { input, encoding: 'utf8' });
  return out.split('\n').filter((l) => /^[a-h][1-8][a-h][1-8][qrbn]?: 1$/.test(l)).map((l) => l.split(':')[0]);
}

const folder = mkdtempSync(join(tmpdir(), 'tolvak-web-'));
const port0 = 30000 + Math.floor(Math.random() * 20000);
const server = spawn(tolvak, ['web', '--port', String(port0)], { cwd: folder, stdio: ['pipe', 'pipe', 'inherit'] });
const url = await new Promise((resolve, reject) => {
  let text = '';
  const timer = setTimeout(() => reject(new Error('no "open" line from tolvak web: ' + text)), 30000);
  server.stdout.on('data', (d) => {
    text += d;
    const m = text.match(/^open (http:\/\/127\.0\.0\.1:\d+\/)$/m);
    if (m) { clearTimeout(timer); resolve(m[1]); }
  });
  server.on('exit', (code) => reject(new Error('tolvak web ended with ' + code + ': ' + text)));
});
console.log('server at ' + url);

let browser;
try {
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
} catch (e) {
  server.kill();
  rmSync(folder, { recursive: true, force: true });
  console.log('SKIP: chromium cannot run here: ' + e.message.split('\n')[0]);
  process.exit(SKIP);
}

const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 900 });
// The state the page shows (not the server's: the page may not have drawn it yet).
const state = () => page.evaluate(() => window.shownState || { moves: [], legal: [] });
async function waitState(pred, seconds, what) {
  for (let i = 0; i < seconds * 10; i++) {
    const s = await state();
    if (pred(s)) return s;
    await new Promise((r) => setTimeout(r, 100));
  }
  fail('timed out waiting for ' + what);
}
// The board is drawn again at every state event: the square is looked up in one go.
const center = (square) => page.$eval('svg#board', (svg, s) => {
  const r = svg.querySelector(`rect[data-square="${s}"]`).getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
}, square);
async function drag(from, to) {
  const [x1, y1] = await center(from), [x2, y2] = await center(to);
  await page.mouse.move(x1, y1);
  await page.mouse.down();
  await page.mouse.move((x1 + x2) / 2, (y1 + y2) / 2, { steps: 5 });
  await page.mouse.move(x2, y2, { steps: 5 });
  await page.mouse.up();
}
async function clickClick(from, to) {
  const [x1, y1] = await center(from), [x2, y2] = await center(to);
  await page.mouse.click(x1, y1);
  // The picked-up piece shows where it may go.
  const targets = await page.$$eval('circle[data-target]', (cs) => cs.map((c) => c.dataset.target));
  check(targets.includes(to), `click on ${from} highlights ${to} among ${targets.join(' ')}`);
  await page.mouse.click(x2, y2);
}
const pieceAt = (sq) => page.$eval(`svg#board`, (svg, s) => {
  const t = svg.querySelector(`text[data-at="${s}"]`);
  return t ? t.dataset.piece : '';
}, sq);

try {
  await page.goto(url);
  await page.waitForSelector('rect[data-square="e2"]');
  check((await pieceAt('e2')) === 'P' && (await pieceAt('g8')) === 'n', 'the board shows the start position');

  // 1. A short game as White against the engine, one second a move, out of book.
  await page.select('#new-color', 'w');
  await page.select('#new-tc', 'move:1');
  await page.$eval('#new-book', (b) => { b.checked = false; });
  await page.click('#new-start');
  await waitState((s) => s.human === 'w' && s.moves.length === 0, 10, 'the new game');
  const played = [];
  const plan = [['e2', 'e4', 'drag'], ['d2', 'd4', 'click'], ['g1', 'f3', 'drag']];
  for (const [from, to, how] of plan) {
    let s = await state();
    let uci = from + to;
    if (!s.legal.some((m) => m.uci === uci)) uci = s.legal[0].uci;  // the engine's reply may have ruled it out
    if (how === 'drag') await drag(uci.slice(0, 2), uci.slice(2, 4));
    else await clickClick(uci.slice(0, 2), uci.slice(2, 4));
    s = await waitState((t) => t.moves.length === played.length + 2 || t.result !== '*', 40, 'the engine reply to ' + uci);
    check(s.moves[played.length].uci === uci, `the page played ${uci} by ${how}`);
    played.push(uci);
    if (s.result !== '*') break;
    const reply = s.moves[played.length].uci;
    const legal = oracleMoves(played);
    if (legal) check(legal.includes(reply), `the engine's reply ${reply} is legal after ${played.join(' ')}`);
    played.push(reply);
    check((await pieceAt(reply.slice(2, 4))) !== '', `the board shows the reply on ${reply.slice(2, 4)}`);
  }
  const lines = await page.$$eval('#lines li', (ls) => ls.map((l) => l.textContent));
  check(lines.length > 0 && /^d\d+ [-+#]/.test(lines[0]), 'thinking lines appeared: ' + lines[0]);

  // 2. Analysis of the shown position: its lines come live.
  await page.click('#analyze');
  await page.waitForFunction(() => [...document.querySelectorAll('#lines li')].some((l) => l.dataset.purpose === 'analysis'), { timeout: 20000 });
  await page.click('#stop');
  await waitState((s) => s.busy === '' && !s.analysing, 20, 'the analysis to stop');
  check(true, 'analysis lines appeared and the analysis stopped');

  // 3. The promotion choice, on a set-up position.
  await page.$eval('#fen-input', (i) => { i.value = '8/P6k/8/8/8/8/8/K7 w - - 0 1'; });
  await page.click('#fen-set');
  await waitState((s) => s.fen.startsWith('8/P6k'), 10, 'the set-up position');
  await drag('a7', 'a8');
  await page.waitForSelector('#promotion:not([hidden])');
  await page.click('#promotion button[data-promo="n"]');
  await waitState((s) => s.moves.length === 1, 10, 'the promotion');
  check((await pieceAt('a8')) === 'N' && (await page.$eval('#moves', (m) => m.textContent)).includes('a8=N'), 'the pawn became the knight chosen');

  // 4. A PGN with an en-passant capture and a promotion, stepped through.
  const pgn = '[Event "test"]\n\n1. e4 f5 2. e5 d5 3. exd6 e6 4. dxc7 Qd7 5. cxb8=Q Qc7 *\n';
  await page.$eval('#pgn-input', (t, v) => { t.value = v; }, pgn);
  await page.click('#pgn-load');
  await waitState((s) => s.moves.length === 10 && s.cursor === 0, 10, 'the PGN');
  for (let ply = 1; ply <= 10; ply++) {
    await page.click('#nav-next');
    await waitState((s) => s.cursor === ply, 10, 'step ' + ply);
    await page.waitForFunction((p) => { const c = document.querySelector('.move.current'); return c && c.dataset.ply === String(p); }, {}, ply);
    if (ply === 4) check((await pieceAt('d5')) === 'p' && (await pieceAt('e5')) === 'P', 'before the capture: pawns on d5 and e5');
    if (ply === 5) {
      check((await pieceAt('d6')) === 'P' && (await pieceAt('d5')) === '' && (await pieceAt('e5')) === '', 'en passant: the pawn on d6, d5 emptied');
      check((await page.$eval('.move.current', (c) => c.textContent)) === 'exd6', 'the move list marks exd6');
    }
    if (ply === 9) check((await pieceAt('b8')) === 'Q', 'the promotion shows a queen on b8');
  }
  // The graph of the evaluation, and the annotator's lines in the move list and on the board.
  await page.click('#evaluate');
  await waitState((s) => s.busy === '' && !s.scores.includes(null), 60, 'the evaluation');
  const points = await page.$$eval('#graph circle[data-ply]', (cs) => cs.length);
  check(points === 11 && (await page.$('#graph-line')) !== null, 'the graph shows a score for each of the 11 positions');
  await page.click('#annotate');
  const annotated = await waitState((s) => s.busy === '' && s.variations.length > 0, 120, 'the annotation');
  const shownLines = await page.$$eval('#moves .variation', (vs) => vs.length);
  check(annotated.variations.length > 0 && shownLines === annotated.variations.length, `the move list shows the annotator's ${shownLines} lines`);
  const arrowAt = annotated.variations.find((v) => v.first).ply;
  await page.evaluate((p) => fetch('/api/goto', { method: 'POST', body: new URLSearchParams({ ply: p }) }), arrowAt);
  await waitState((s) => s.cursor === arrowAt, 10, 'the annotated position');
  await page.waitForFunction(() => document.querySelector('#board line.arrow') !== null, { timeout: 10000 });
  check(true, 'an arrow shows the annotator\'s move at half-move ' + arrowAt);

  await page.click('#nav-start');
  await waitState((s) => s.cursor === 0, 10, 'back to the start');
  check((await pieceAt('e2')) === 'P', 'stepping back to the start shows the start position');
  await page.click('#flip');
  const [ax, ay] = await center('a1'), [hx, hy] = await center('h8');
  check(ax > hx && ay < hy, 'flip puts a1 at the top right');
  await page.click('#flip');

  // 5. A bad FEN shows the reason and keeps the game.
  await page.$eval('#fen-input', (i) => { i.value = 'rnbqkbnr/pppppppp/8/8 w'; });
  await page.click('#fen-set');
  await page.waitForFunction(() => document.getElementById('error').textContent.includes('bad FEN'), { timeout: 10000 });
  check((await state()).moves.length === 10, 'the bad FEN left the game as it was');
  console.log('error shown: ' + (await page.$eval('#error', (e) => e.textContent)));

  if (screenshot) {
    await page.$eval('#error', (e) => { e.textContent = ''; });
    await page.click('#nav-end');
    await waitState((s) => s.cursor === 10, 10, 'the end');
    await page.screenshot({ path: screenshot });
  }
  console.log('browser test passed');
} catch (e) {
  if (!process.exitCode) process.exitCode = 1;
  if (process.env.FAILSHOT) await page.screenshot({ path: process.env.FAILSHOT });
  console.error(e.stack || String(e));
} finally {
  await browser.close();
  server.kill();
  rmSync(folder, { recursive: true, force: true });
}
