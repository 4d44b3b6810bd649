<?php
// Test page: echoes its step and the two desktop variables.
header('Content-Type: text/plain');
echo 'step=' . ($_GET['step'] ?? '') . "\n";
echo 'desktop=' . getenv('VANTREL_DESKTOP') . "\n";
echo 'data=' . getenv('VANTREL_DESKTOP_DATA_DIR') . "\n";
