<?php
// Test workspace page. Its step picks the case: "frames" embeds a
// same-origin frame and the foreign server's page (its address in "foreign"),
// "links" holds a new-window link to the web and one to a local file,
// "redirect" answers 307 to the address in "to" (written as given). Every
// page asks the bridge from an inline head script, and saves its work
// ({ "work": window.work }) to window.savePath with project_save on the menu's
// "file-save", then says it is clean; with $ORRA_TEST_PAGE_AUTOSAVE naming an
// event ("pagehide" or "visibilitychange") it also saves its work
// ({ "work": window.work, "pad": window.pad }) as that event comes, as a page
// saves when it is left, after window.buildMs milliseconds of its own work
// (building a large project). With "ask" (beforeunload, confirm,
// alert, prompt), or that question named for the step in the file named by
// $ORRA_TEST_PAGE_ASKS ("<step> <question>" lines), the page asks it:
// "beforeunload" guards the page against being left, the others are asked
// from the head while it loads; the answer is kept in window.asked. The step
// "unbridged" says from its head that its document has no bridge, as one the
// engine gave no bridge script would.
$step = $_GET['step'] ?? '';
$ask = $_GET['ask'] ?? '';
$asks = getenv('ORRA_TEST_PAGE_ASKS');
if ($asks && is_file($asks)) {
    foreach (file($asks, FILE_IGNORE_NEW_LINES) as $line) {
        $parts = explode(' ', $line);
        if (count($parts) === 2 && $parts[0] === $step) $ask = $parts[1];
    }
}
$foreign = $_GET['foreign'] ?? '';
if ($step === 'redirect') {
    header('Location: ' . ($_GET['to'] ?? '/'), true, 307);
    return;
}
// A test that follows an application it did not start reads which pages
// were served, and by which server, from this log.
$log = getenv('ORRA_TEST_PAGE_LOG');
if ($log) file_put_contents($log, $step . ' ' . getmypid() . "\n", FILE_APPEND | LOCK_EX);
header('Content-Type: text/html; charset=utf-8');
?><!doctype html>
<html><head><meta charset="utf-8"><title><?= htmlspecialchars($step) ?></title>
<script>
<?php if ($step === 'unbridged'): ?>
window.__orraV6BridgeInstalled = false;
<?php endif; ?>
window.headAnswer = null;
window.foreignReport = null;
window.addEventListener('message', function (e) { window.foreignReport = e.data; });
window.__TAURI__.core.invoke('take_pending_open').then(
  function (v) { window.headAnswer = { ok: true, value: v }; },
  function (e) { window.headAnswer = { ok: false, message: e.message }; });
window.work = null;
window.savePath = null;
window.__TAURI__.event.listen('orra-menu-command', function (e) {
  if (e.payload !== 'file-save' || !window.savePath) return;
  window.__TAURI__.core.invoke('project_save', { path: window.savePath, project: { work: window.work } }).then(
    function () { return window.__TAURI__.core.invoke('set_dirty', { dirty: false }); },
    function (e) { window.saveFailure = e.message; });
});
<?php $autosave = getenv('ORRA_TEST_PAGE_AUTOSAVE'); if ($autosave === 'pagehide' || $autosave === 'visibilitychange'): ?>
(<?= $autosave === 'pagehide' ? 'window' : 'document' ?>).addEventListener('<?= $autosave ?>', function () {
  if (!window.savePath) return;
  for (var until = Date.now() + (window.buildMs || 0); Date.now() < until;) {}
  window.__TAURI__.core.invoke('project_save', { path: window.savePath, project: { work: window.work, pad: window.pad || '' } });
});
<?php endif; ?>
<?php if ($ask === 'beforeunload'): ?>
window.addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = ''; });
<?php elseif ($ask === 'confirm'): ?>
window.asked = { value: confirm('Keep going?') };
<?php elseif ($ask === 'alert'): ?>
window.asked = { value: alert('Noted.') === undefined };
<?php elseif ($ask === 'prompt'): ?>
window.asked = { value: prompt('Your name?', 'given') };
<?php endif; ?>
<?php if (getenv('ORRA_TEST_PAGE_PINGS_PELLIX')): ?>
// A test that follows an application it did not start has it start pellix.
window.__TAURI__.core.invoke('apple_call', { op: 'ping', args: {} });
<?php endif; ?>
<?php if (getenv('ORRA_TEST_PAGE_SAVES_AI_KEY')): ?>
// A test that follows an application it did not start has it store a key in the keyring.
window.__TAURI__.core.invoke('ai_save_connection', { provider: 'openai', apiKey: 'sk-test' });
<?php endif; ?>
</script></head>
<body>
<?php if ($step === 'frames'): ?>
<iframe id="same" src="/orrastudioV4.php?step=child"></iframe>
<iframe id="foreign" src="<?= htmlspecialchars($foreign) ?>"></iframe>
<?php elseif ($step === 'links'): ?>
<a id="web" href="https://example.org/help?a=1" target="_blank" style="display:block;width:200px;height:40px">web</a>
<a id="file" href="file:///etc/hostname" target="_blank" style="display:block;width:200px;height:40px">file</a>
<?php endif; ?>
<p id="step"><?= htmlspecialchars($step) ?></p>
</body></html>
