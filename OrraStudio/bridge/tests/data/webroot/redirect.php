<?php
// Test page: answers 307 to the address in "to", written as given.
header('Location: ' . ($_GET['to'] ?? ''), true, 307);
