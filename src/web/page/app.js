// The page's side: draws the board, the lists and the graph from the server's state,
// and sends moves and commands. The server checks everything; the page only offers
// the legal moves it was given.
'use strict';
const SVGNS = 'http://www.w3.org/2000/svg';
const GLYPHS = { k: '\u265A', q: '\u265B', r: '\u265C', b: '\u265D', n: '\u265E', p: '\u265F' };
const SQ = 100;
let state = null;
let flipped = false;
let selected = null;      // square of the piece picked up
let drag = null;          // {from, glyph} while a piece follows the pointer
let pendingPromotion = null;
let stateFetchedAt = 0;
let shownFen = '';
const $ = (id) => document.getElementById(id);

function squareName(file, rank) { return 'abcdefgh'[file] + (rank + 1); }
function squareXY(name) {
  const file = name.charCodeAt(0) - 97, rank = name.charCodeAt(1) - 49;
  return flipped ? [(7 - file) * SQ, rank * SQ] : [file * SQ, (7 - rank) * SQ];
}
function squareAt(clientX, clientY) {
  const box = $('board').getBoundingClientRect();
  const x = Math.floor((clientX - box.left) / box.width * 8), y = Math.floor((clientY - box.top) / box.height * 8);
  if (x < 0 || x > 7 || y < 0 || y > 7) return null;
  return flipped ? squareName(7 - x, y) : squareName(x, 7 - y);
}
function el(name, attrs, parent) {
  const e = document.createElementNS(SVGNS, name);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  if (parent) parent.appendChild(e);
  return e;
}
function boardFromFen(fen) {
  const squares = {};
  const rows = fen.split(' ')[0].split('/');
  rows.forEach((row, i) => {
    let file = 0;
    for (const c of row) {
      if (c >= '1' && c <= '8') file += Number(c);
      else squares[squareName(file++, 7 - i)] = c;
    }
  });
  return squares;
}
function showError(text) { $('error').textContent = text || ''; }

async function post(route, params, body) {
  const init = { method: 'POST' };
  if (body !== undefined) { init.body = body; init.headers = { 'Content-Type': 'text/plain' }; }
  else init.body = new URLSearchParams(params || {});
  const res = await fetch('/api/' + route, init);
  const text = await res.text();
  if (!res.ok) { showError(text.trim()); return false; }
  showError('');
  render(JSON.parse(text));
  return true;
}

async function refresh() {
  const res = await fetch('/api/state');
  if (res.ok) render(await res.json());
}

function legalFrom(from) { return state ? state.legal.filter((m) => m.uci.startsWith(from)) : []; }
function canMove() { return state && state.busy !== 'thinking' && (state.human === 'n' || state.human === state.turn || state.cursor < state.moves.length || state.result !== '*'); }

function drawBoard() {
  const svg = $('board');
  svg.textContent = '';
  const defs = el('defs', {}, svg);
  const marker = el('marker', { id: 'head', markerWidth: 4, markerHeight: 4, refX: 2, refY: 2, orient: 'auto' }, defs);
  el('path', { d: 'M0,0 L4,2 L0,4 z', fill: '#d9822b' }, marker);
  const pieces = boardFromFen(state.fen);
  const last = state.cursor > 0 ? state.moves[state.cursor - 1].uci : '';
  let checked = '';
  if (state.check) {
    const king = state.turn === 'w' ? 'K' : 'k';
    for (const sq in pieces) if (pieces[sq] === king) checked = sq;
  }
  const targets = selected ? legalFrom(selected).map((m) => m.uci.slice(2, 4)) : [];
  for (let rank = 0; rank < 8; rank++) {
    for (let file = 0; file < 8; file++) {
      const name = squareName(file, rank);
      const [x, y] = squareXY(name);
      el('rect', { x, y, width: SQ, height: SQ, class: (file + rank) % 2 ? 'light' : 'dark', 'data-square': name }, svg);
      if (last && (last.slice(0, 2) === name || last.slice(2, 4) === name)) el('rect', { x, y, width: SQ, height: SQ, class: 'last' }, svg);
      if (name === checked) el('rect', { x, y, width: SQ, height: SQ, class: 'checked' }, svg);
      if (name === selected) el('rect', { x, y, width: SQ, height: SQ, class: 'selected' }, svg);
    }
  }
  for (let i = 0; i < 8; i++) {
    const f = flipped ? 7 - i : i, r = flipped ? i : 7 - i;
    el('text', { x: i * SQ + 4, y: 796, class: 'coord' }, svg).textContent = 'abcdefgh'[f];
    el('text', { x: 786, y: i * SQ + 18, class: 'coord' }, svg).textContent = String(r + 1);
  }
  for (const sq in pieces) {
    if (drag && drag.from === sq) continue;
    const [x, y] = squareXY(sq);
    const c = pieces[sq];
    const white = c === c.toUpperCase();
    const t = el('text', { x: x + 50, y: y + 80, 'text-anchor': 'middle', class: 'piece ' + (white ? 'white' : 'black'), 'data-piece': c, 'data-at': sq }, svg);
    t.textContent = GLYPHS[c.toLowerCase()];
  }
  for (const to of targets) {
    const [x, y] = squareXY(to);
    el('circle', { cx: x + 50, cy: y + 50, r: 16, class: 'target', 'data-target': to }, svg);
  }
  // The annotator's better moves for the move played here.
  for (const v of state.variations) {
    if (v.ply !== state.cursor || !v.first) continue;
    const [x1, y1] = squareXY(v.first.slice(0, 2)), [x2, y2] = squareXY(v.first.slice(2, 4));
    el('line', { x1: x1 + 50, y1: y1 + 50, x2: x2 + 50, y2: y2 + 50, class: 'arrow' }, svg);
  }
  if (drag) {
    const t = el('text', { x: drag.x, y: drag.y + 30, 'text-anchor': 'middle', class: 'piece ' + (drag.white ? 'white' : 'black'), id: 'dragged' }, svg);
    t.textContent = GLYPHS[drag.piece.toLowerCase()];
  }
}

function svgPoint(ev) {
  const box = $('board').getBoundingClientRect();
  return [(ev.clientX - box.left) / box.width * 800, (ev.clientY - box.top) / box.height * 800];
}

function tryMove(from, to) {
  const moves = legalFrom(from).filter((m) => m.uci.slice(2, 4) === to);
  selected = null;
  if (moves.length === 0) { drawBoard(); return false; }
  if (moves.length > 1) {
    pendingPromotion = from + to;
    $('promotion').hidden = false;
    drawBoard();
    return true;
  }
  post('move', { uci: moves[0].uci });
  return true;
}

function onDown(ev) {
  if (!state || !canMove() || pendingPromotion) return;
  const sq = squareAt(ev.clientX, ev.clientY);
  if (!sq) return;
  if (selected && selected !== sq && legalFrom(selected).some((m) => m.uci.slice(2, 4) === sq)) {
    tryMove(selected, sq);
    return;
  }
  if (legalFrom(sq).length === 0) { selected = null; drawBoard(); return; }
  const piece = boardFromFen(state.fen)[sq];
  const [x, y] = svgPoint(ev);
  selected = sq;
  drag = { from: sq, piece, white: piece === piece.toUpperCase(), x, y, moved: false };
  $('board').setPointerCapture(ev.pointerId);
  drawBoard();
}
function onMove(ev) {
  if (!drag) return;
  [drag.x, drag.y] = svgPoint(ev);
  drag.moved = true;
  const t = $('dragged');
  if (t) { t.setAttribute('x', drag.x); t.setAttribute('y', drag.y + 30); }
}
function onUp(ev) {
  if (!drag) return;
  const from = drag.from;
  drag = null;
  const to = squareAt(ev.clientX, ev.clientY);
  if (to && to !== from) { tryMove(from, to); return; }
  drawBoard();  // a click: the piece stays picked up for a click on its target
}

function drawMoves() {
  const box = $('moves');
  box.textContent = '';
  const fields = state.start_fen.split(' ');
  let number = Number(fields[5] || 1), black = fields[1] === 'b';
  state.moves.forEach((m, i) => {
    if (!black || i === 0) {
      const n = document.createElement('span');
      n.className = 'number';
      n.textContent = number + (black ? '...' : '.');
      box.appendChild(n);
    }
    const s = document.createElement('span');
    s.className = 'move' + (i + 1 === state.cursor ? ' current' : '');
    s.dataset.ply = i + 1;
    s.textContent = m.san;
    s.onclick = () => post('goto', { ply: i + 1 });
    box.appendChild(s);
    for (const v of state.variations) {
      if (v.ply !== i) continue;
      const line = document.createElement('span');
      line.className = 'variation';
      const c = document.createElement('span');
      c.className = 'comment';
      c.textContent = '{' + v.comment + '} ';
      line.appendChild(c);
      line.appendChild(document.createTextNode(v.line));
      box.appendChild(line);
    }
    if (black) number++;
    black = !black;
  });
  if (state.result !== '*') box.appendChild(document.createTextNode(' ' + state.result));
  const current = box.querySelector('.current');
  if (current) current.scrollIntoView({ block: 'nearest' });
}

function scoreText(cp) {
  if (cp > 32000) return '#' + Math.ceil((32768 - cp) / 2);
  if (cp < -32000) return '-#' + Math.ceil((32768 + cp) / 2);
  return (cp >= 0 ? '+' : '') + (cp / 100).toFixed(2);
}

function drawGraph() {
  const svg = $('graph');
  svg.textContent = '';
  const n = Math.max(state.scores.length - 1, 1);
  const x = (i) => 5 + (390 * i) / n;
  const y = (cp) => 60 - Math.max(-1000, Math.min(1000, cp)) * 0.055;
  el('line', { x1: 0, y1: 60, x2: 400, y2: 60, stroke: '#999' }, svg);
  el('line', { x1: x(state.cursor), y1: 0, x2: x(state.cursor), y2: 120, stroke: '#3b4a3f', 'stroke-dasharray': '3 3' }, svg);
  const points = [];
  state.scores.forEach((s, i) => { if (s !== null) points.push(x(i).toFixed(1) + ',' + y(s).toFixed(1)); });
  if (points.length) el('polyline', { points: points.join(' '), fill: 'none', stroke: '#d9822b', 'stroke-width': 2, id: 'graph-line' }, svg);
  state.scores.forEach((s, i) => { if (s !== null) el('circle', { cx: x(i), cy: y(s), r: 2.5, fill: '#333', 'data-ply': i }, svg); });
}

function clockText(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}
function drawClocks() {
  if (!state) return;
  if (state.move_seconds > 0 || state.human === 'n') {
    $('clock-w').textContent = 'White: ' + state.white;
    $('clock-b').textContent = 'Black: ' + state.black;
    return;
  }
  const running = state.result === '*' && state.cursor === state.moves.length;
  const spent = running ? Date.now() - stateFetchedAt : 0;
  $('clock-w').textContent = state.white + ' ' + clockText(state.clock[0] - (state.turn === 'w' ? spent : 0));
  $('clock-b').textContent = state.black + ' ' + clockText(state.clock[1] - (state.turn === 'b' ? spent : 0));
}

function render(s) {
  state = s;
  window.shownState = s;  // what the board shows now (read by the browser test)
  stateFetchedAt = Date.now();
  if (selected && legalFrom(selected).length === 0) selected = null;
  drawBoard();
  drawMoves();
  drawGraph();
  drawClocks();
  const who = s.turn === 'w' ? 'White' : 'Black';
  const atEnd = s.cursor === s.moves.length;
  let status = s.busy ? 'engine ' + s.busy : atEnd && s.result !== '*' ? 'game over ' + s.result : who + ' to move';
  if (!atEnd) status += ' (half-move ' + s.cursor + ' of ' + s.moves.length + ')';
  $('status').textContent = status;
  $('analyze').textContent = s.analysing ? 'Analysis off' : 'Analyse';
  // The FEN box follows the board, but text being typed or pasted stays until the board changes.
  if (s.fen !== shownFen) $('fen-input').value = s.fen;
  shownFen = s.fen;
}

function addLine(e) {
  const li = document.createElement('li');
  li.textContent = 'd' + e.depth + ' ' + scoreText(e.score) + '  ' + e.pv;
  li.dataset.purpose = e.purpose;
  const list = $('lines');
  list.insertBefore(li, list.firstChild);
  while (list.children.length > 30) list.removeChild(list.lastChild);
}

function listen() {
  const events = new EventSource('/api/events');
  events.onmessage = (msg) => {
    const e = JSON.parse(msg.data);
    if (e.type === 'line') addLine(e);
    else if (e.type === 'state') refresh();
  };
}

function setup() {
  const board = $('board');
  board.addEventListener('pointerdown', onDown);
  board.addEventListener('pointermove', onMove);
  board.addEventListener('pointerup', onUp);
  for (const b of document.querySelectorAll('#promotion button')) {
    b.onclick = () => {
      const uci = pendingPromotion + b.dataset.promo;
      pendingPromotion = null;
      $('promotion').hidden = true;
      post('move', { uci });
    };
  }
  $('flip').onclick = () => { flipped = !flipped; drawBoard(); };
  $('nav-start').onclick = () => post('goto', { ply: 0 });
  $('nav-prev').onclick = () => post('goto', { ply: Math.max(0, state.cursor - 1) });
  $('nav-next').onclick = () => post('goto', { ply: Math.min(state.moves.length, state.cursor + 1) });
  $('nav-end').onclick = () => post('goto', { ply: state.moves.length });
  $('new-start').onclick = () => {
    $('lines').textContent = '';
    const color = $('new-color').value;
    flipped = color === 'b';
    post('new', { color, tc: $('new-tc').value, book: $('new-book').checked ? '1' : '0' });
  };
  $('go').onclick = () => post('go');
  $('takeback').onclick = () => post('takeback');
  $('analyze').onclick = () => post('analyze', { on: state && state.analysing ? '0' : '1' });
  $('stop').onclick = () => post('stop');
  $('evaluate').onclick = () => post('evaluate');
  $('annotate').onclick = () => post('annotate');
  $('fen-set').onclick = () => post('fen', { fen: $('fen-input').value });
  $('pgn-load').onclick = () => post('pgn', null, $('pgn-input').value);
  $('graph').onclick = (ev) => {
    if (!state) return;
    const box = $('graph').getBoundingClientRect();
    const n = Math.max(state.scores.length - 1, 1);
    const ply = Math.round(((ev.clientX - box.left) / box.width * 400 - 5) / 390 * n);
    post('goto', { ply: Math.max(0, Math.min(state.moves.length, ply)) });
  };
  setInterval(drawClocks, 500);
  listen();
  refresh();
}
setup();
