# Independent reference for the line numbers of script errors: evaluates the text of the file
# named by the first argument as the host does (file name "eval", line 1 first) in a stock
# interpreter, and prints the line that the error names ("eval:N:"), or "none".
text = File.read(ARGV[0])
out = $stdout
$stdout = File.open(File::NULL, 'w')  # what the text prints is not the answer
begin
  eval(text, TOPLEVEL_BINDING.dup, 'eval', 1)
  out.puts 'none'
rescue ScriptError, StandardError => e
  where = [*e.backtrace].find { |l| l.start_with?('eval:') } || e.message
  out.puts where[/\Aeval:(\d+):/, 1] || (e.message[/\Aeval:(\d+):/, 1]) || 'none'
end
