<?php
// Test page: a slow request, held until the file named in "until" exists;
// tells it has started by creating the file named in "started".
header('Content-Type: text/plain');
touch($_GET['started']);
while (!file_exists($_GET['until'])) usleep(10000);
echo 'released';
